#pragma once
// The network layer's single worker: one curl multi handle (shared connection and DNS
// cache) driven on its own thread, so the main thread only ever enqueues and polls.
#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/web/WebRequestState.h"

namespace platform::web {

class NetworkLoop {
 public:
  using StatePtr = std::shared_ptr<WebRequest::State>;

  // Hands a request to the worker, starting it on first use. After the loop has been shut
  // down at process exit the request ends at once as a connection error.
  static void Submit(StatePtr state);
  // Stops a transfer of a dropped request; nothing is delivered to it afterwards.
  static void Cancel(const StatePtr& state);

  ~NetworkLoop();
  NetworkLoop(const NetworkLoop&) = delete;
  NetworkLoop& operator=(const NetworkLoop&) = delete;

 private:
  NetworkLoop();
  static NetworkLoop& Instance();
  void Enqueue(StatePtr state, bool cancel);
  void Run();
  void Start(const StatePtr& state);
  void Finish(CURL* easy, CURLcode code);
  bool FollowFormRedirect(const StatePtr& state, long responseCode);
  void Drop(const StatePtr& state);
  void AbortAll();

  CURLM* multi_ = nullptr;

  std::mutex mutex_;  // guards the two queues and stopping_
  std::vector<StatePtr> submitted_;
  std::vector<StatePtr> cancelled_;
  bool stopping_ = false;

  std::unordered_map<CURL*, StatePtr> running_;  // network thread only
  std::thread thread_;                           // last: starts once the rest exists
};

}  // namespace platform::web
