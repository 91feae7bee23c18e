#include "platform/toolkit/tree/registry.h"

#include <map>
#include <mutex>

namespace tk::tree {
namespace {

struct Registry {
  std::mutex mutex;  // guards the rest; never held while calling out or destroying
  std::map<ControlId, std::weak_ptr<Node>> nodes;
  std::map<HWND, std::shared_ptr<HostNode>> hosts;
  ControlId nextId = 0x1001;
};

// Never destroyed: elements held by the program's own static objects are destroyed at exit, in
// an order no one controls, and still tell the registry so.
Registry& R() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void RegisterHost(const std::shared_ptr<HostNode>& host) {
  std::lock_guard<std::mutex> lock(R().mutex);
  R().hosts[host->window] = host;
}

void ForgetHost(HWND window) {
  std::shared_ptr<HostNode> forgotten;  // destroyed once the lock is given back
  std::lock_guard<std::mutex> lock(R().mutex);
  auto it = R().hosts.find(window);
  if (it == R().hosts.end()) return;
  forgotten = std::move(it->second);
  R().hosts.erase(it);
}

std::shared_ptr<HostNode> FindHost(HWND window) {
  std::lock_guard<std::mutex> lock(R().mutex);
  auto it = R().hosts.find(window);
  return it == R().hosts.end() ? nullptr : it->second;
}

ControlId RegisterNode(const std::shared_ptr<Node>& node) {
  std::lock_guard<std::mutex> lock(R().mutex);
  node->id = R().nextId++;
  R().nodes[node->id] = node;
  return node->id;
}

void ForgetNode(ControlId id) {
  if (id == 0) return;
  std::lock_guard<std::mutex> lock(R().mutex);
  R().nodes.erase(id);
}

std::shared_ptr<Node> FindNode(ControlId id) {
  std::lock_guard<std::mutex> lock(R().mutex);
  auto it = R().nodes.find(id);
  return it == R().nodes.end() ? nullptr : it->second.lock();
}

}  // namespace tk::tree
