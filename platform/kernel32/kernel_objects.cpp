/*
 * Maps handle numbers to the objects they own, in one table for the whole process. Adding, finding
 * and taking each hold its lock.
 */
#include "kernel32/kernel_objects.h"

#include <map>
#include <mutex>

namespace belvo::kernel {
namespace {

struct Table {
  std::mutex lock;
  std::map<uintptr_t, std::unique_ptr<KernelObject>> objects;
  // The first handles are 0x100, 0x104 and 0x108.
  uintptr_t next = 0x100;
};

Table& Objects() {
  static Table* table = new Table();  // lives until the process ends
  return *table;
}

}  // namespace

HANDLE AddObject(std::unique_ptr<KernelObject> object) {
  Table& table = Objects();
  std::lock_guard guard(table.lock);
  uintptr_t value = table.next;
  table.next += 4;  // handles are never reused
  table.objects[value] = std::move(object);
  return reinterpret_cast<HANDLE>(value);
}

// The lock covers only the lookup, so the pointer is good only until the object is taken and
// destroyed.
KernelObject* FindObject(HANDLE handle) {
  Table& table = Objects();
  std::lock_guard guard(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second.get();
}

std::unique_ptr<KernelObject> TakeObject(HANDLE handle) {
  Table& table = Objects();
  std::lock_guard guard(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end()) return nullptr;
  // Moved out before the erase, so the caller runs the destructor, which may join a thread, after
  // the lock is released.
  std::unique_ptr<KernelObject> object = std::move(it->second);
  table.objects.erase(it);
  return object;
}

}  // namespace belvo::kernel
