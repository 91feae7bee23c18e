// Cookie texts: entries separated by ";", merged from one request to the next.
#include "platform/runtime/text.h"
#include "util/util.h"

namespace util {
namespace {

// Exact and case-sensitive, on the last 8 bytes: "a=deleted" matches, "a=deleted1" does not.
bool IsDeletedEntry(const Text& entry) { return rt::Right(entry, 8) == "=deleted"; }

}  // namespace

Text CookieName(const Text& entry) {
  const int p = rt::Find(entry, "=");
  // Positions count from 1: in "sid=5" the "=" is at 4, so the first 3 bytes are the name. An
  // entry without "=" is all name.
  return rt::Trim(p == -1 ? entry : rt::Left(entry, p - 1));
}

bool HasCookieName(const TextList& list, const Text& name) {
  for (const Text& element : list)
    if (CookieName(element) == name) return true;
  return false;
}

std::int32_t IndexOfText(const TextList& list, const Text& text) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<std::int32_t>(i) + 1;
  return -1;
}

// Keeps the first of equal items, in order: "a; b; a" becomes "a; b". An empty delimiter returns
// the text as it is.
Text SplitUnique(const Text& text, const Text& delimiter) {
  if (delimiter.empty()) return text;
  TextList taken;
  Text result;
  for (const Text& item : rt::Split(text, delimiter)) {
    if (IndexOfText(taken, item) != -1) continue;
    taken.push_back(item);
    result += item;
    result += delimiter;
  }
  return rt::Left(result, rt::Len(result) - rt::Len(delimiter));
}

Text MergeCookies(Text& oldCookies, Text& newCookies) {
  oldCookies = rt::RemoveSpaces(oldCookies);
  newCookies = rt::RemoveSpaces(newCookies);
  const TextList oldList = rt::Split(oldCookies, ";");
  TextList merged = rt::Split(newCookies, ";");
  for (const Text& entry : oldList) {
    // merged grows as it is searched, so of several old entries with one name the first stays.
    if (!HasCookieName(merged, CookieName(entry))) merged.push_back(entry);
  }
  oldCookies.clear();
  for (const Text& entry : merged) {
    // Dropped after the merge, so that a deleted entry first keeps out the old one of its name:
    // old "a=1;b=2" with new "b=deleted;c=3" gives "c=3; a=1".
    if (IsDeletedEntry(entry)) continue;
    oldCookies += entry;
    oldCookies += "; ";
  }
  oldCookies = rt::Left(oldCookies, rt::Len(oldCookies) - 2);
  // Removes exact repeats; new entries that share a name but differ in value all stay.
  oldCookies = SplitUnique(oldCookies, "; ");
  return oldCookies;
}

}  // namespace util
