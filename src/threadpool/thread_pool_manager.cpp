#include "threadpool/thread_pool_manager.h"

ThreadPoolManager::ThreadPoolManager() = default;
ThreadPoolManager::~ThreadPoolManager() = default;

ThreadPoolManager* ThreadPoolManager::Instance() {
  static ThreadPoolManager manager;
  return &manager;
}
