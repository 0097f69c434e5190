// How one part of the engine reaches another that it cannot link: through an interface that the
// lower part defines and the higher part implements. The engine holds one slot per interface; a
// slot answers with the engine's own null implementation (which does nothing and gives neutral
// answers) until start-up, or a test, installs the real one. Installing happens before the
// threads that call through the slot start; calls may come from any thread.
#pragma once
#include <atomic>
#include <type_traits>

template <class Interface, class NullImplementation>
class InterfaceSlot {
  static_assert(std::is_base_of_v<Interface, NullImplementation>);

 public:
  InterfaceSlot() = default;
  InterfaceSlot(const InterfaceSlot&) = delete;
  InterfaceSlot& operator=(const InterfaceSlot&) = delete;

  Interface* operator->() const { return current_.load(std::memory_order_acquire); }
  Interface& operator*() const { return *operator->(); }

  // The implementation must stay until it is replaced or the engine has gone.
  void install(Interface& implementation) { current_.store(&implementation, std::memory_order_release); }
  // Back to the null implementation.
  void reset() { current_.store(&null_, std::memory_order_release); }

 private:
  NullImplementation null_;
  std::atomic<Interface*> current_{&null_};
};

// Installs an implementation for the life of this object, then gives the slot back what it had:
// a test's double goes before the engine that calls it does.
template <class Interface, class NullImplementation>
class ScopedInstall {
 public:
  ScopedInstall(InterfaceSlot<Interface, NullImplementation>& slot, std::type_identity_t<Interface>& implementation)
      : slot_(slot), before_(*slot) {
    slot.install(implementation);
  }
  ~ScopedInstall() { slot_.install(before_); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;

 private:
  InterfaceSlot<Interface, NullImplementation>& slot_;
  Interface& before_;
};
