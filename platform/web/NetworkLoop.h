#pragma once
// The network layer's single worker: one curl multi handle (shared connection and DNS
// cache) driven on its own thread, so the main thread only ever enqueues and polls.
#include <curl/curl.h>
#include <poll.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
  void Wake() const;
  void WaitAndAct();
  static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* user, void* socketData);
  static int OnTimer(CURLM* multi, long timeoutMs, void* user);
  // Hands waiting requests to curl while their host has a connection free.
  void StartWaiting();
  // Moves each request held back by SendAfter whose first request has ended: to waiting_
  // after a success, to its end otherwise.
  void ReleaseChained();
  void Start(const StatePtr& state);
  void Finish(CURL* easy, CURLcode code);
  bool FollowFormRedirect(const StatePtr& state, long responseCode);
  void Drop(const StatePtr& state);
  CURL* TakeHandle();
  void GiveBack(CURL* easy);
  void AbortAll();

  CURLM* multi_ = nullptr;
  int wakeFd_ = -1;  // an eventfd: written by Enqueue, watched beside curl's sockets

  std::mutex mutex_;  // guards the two queues and stopping_
  std::vector<StatePtr> submitted_;
  std::vector<StatePtr> cancelled_;
  bool stopping_ = false;

  // Network thread only. A request waits here rather than inside curl until its host has a
  // connection free: hundreds queued inside curl for a connection slow every transfer down
  // (a quarter fewer answers a second with 200 operations in flight).
  std::deque<StatePtr> waiting_;
  std::unordered_map<std::string, long> runningPerHost_;
  bool mayStart_ = false;          // a transfer ended or a request arrived since the last look
  std::vector<StatePtr> chained_;  // sent with SendAfter, their first request still running
  bool mayRelease_ = false;        // a request ended or was dropped since the last look
  std::unordered_map<CURL*, StatePtr> running_;
  std::unordered_map<curl_socket_t, short> sockets_;  // what curl asks to watch on each
  std::optional<std::chrono::steady_clock::time_point> timerDue_;
  std::vector<pollfd> polled_;
  std::vector<CURL*> spare_;  // easy handles of ended transfers, reset for the next ones
  std::thread thread_;        // last: starts once the rest exists
};

}  // namespace platform::web
