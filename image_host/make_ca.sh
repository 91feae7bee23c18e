#!/bin/sh
# Makes a test certificate authority and a server certificate for img.tamsel.test (also valid
# for localhost and 127.0.0.1), both valid from 2020 to 2045, so that tests may run the program
# with its clock set before the card's opening moment in February 2021.
#
#   sh make_ca.sh DIR   writes DIR/ca.pem, DIR/server.pem and DIR/server.key
#
# `openssl req -x509 -days` can only start a certificate now; `openssl ca` takes a start date.
set -eu
dir=${1:?usage: make_ca.sh DIR}
mkdir -p "$dir"
cd "$dir"
rm -f index.txt index.txt.* serial serial.* ./*.csr
: >index.txt
echo 1000 >serial
cat >ca.cnf <<'CONF'
[ ca ]
default_ca = test_ca

[ test_ca ]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any_name
copy_extensions = none
unique_subject = no

[ any_name ]
commonName = supplied

[ req ]
distinguished_name = req_name
prompt = no

[ req_name ]
CN = unused

[ v3_ca ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[ v3_server ]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:img.tamsel.test, DNS:localhost, IP:127.0.0.1, IP:::1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CONF
start=20200101000000Z
end=20451231235959Z
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }

key ca.key
openssl req -new -config ca.cnf -key ca.key -subj "/CN=Quillo-AR Tamsel test CA" -out ca.csr
openssl ca -batch -config ca.cnf -selfsign -keyfile ca.key -in ca.csr -out ca.pem \
  -extensions v3_ca -startdate "$start" -enddate "$end" -notext 2>/dev/null

key server.key
openssl req -new -config ca.cnf -key server.key -subj "/CN=img.tamsel.test" -out server.csr
openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in server.csr -out server.pem \
  -extensions v3_server -startdate "$start" -enddate "$end" -notext 2>/dev/null

rm -f ./*.csr ./10[0-9][0-9].pem index.txt.* serial.*  # openssl ca keeps a copy per serial
openssl verify -CAfile ca.pem -attime 1609459200 server.pem >/dev/null  # 2021-01-01
openssl verify -CAfile ca.pem server.pem >/dev/null
