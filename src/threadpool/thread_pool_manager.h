// The module-wide manager of the worker pools.
#pragma once

class ThreadPoolManager {
 public:
  // The one manager of the module, created on first use; never null.
  static ThreadPoolManager* Instance();
  virtual ~ThreadPoolManager();

  bool IsOk() const { return usable_; }

 private:
  ThreadPoolManager();
  bool usable_ = true;
};
