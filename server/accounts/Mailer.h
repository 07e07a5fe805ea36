#pragma once
// The server's outgoing mail. A request thread only queues a mail (a bounded queue, so a
// burst of requests costs a fixed amount of memory); one sender thread delivers it, either
// into a Maildir folder (tmp/, new/, cur/: written into tmp/, then renamed into new/, so a
// reader never sees half a message) or through an SMTP server with libcurl.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/engine/Result.h"

namespace server {

class Mailer {
 public:
  struct Settings {
    // Empty: deliver into `maildir`; else smtp://HOST[:PORT] or smtps://HOST[:PORT].
    std::string smtpUrl;
    std::string maildir;
    std::string from = "no-reply@localhost";  // a bare address
    size_t queueLimit = 256;
  };
  struct Mail {
    std::string to;  // a bare address
    std::string subject;
    std::string text;  // the plain-text body, lines separated by "\n"
    std::chrono::system_clock::time_point date;
  };

  explicit Mailer(Settings settings);
  ~Mailer();
  Mailer(const Mailer&) = delete;
  Mailer& operator=(const Mailer&) = delete;

  // Checks the settings, creates the Maildir folders and starts the sender.
  platform::Result<void> Start();
  // Delivers what is still queued (an SMTP transfer gives up at once) and joins the sender.
  void Stop();

  // Hands a mail to the sender; false when the queue is full or the address cannot be put
  // into a header as it stands. Never waits for the delivery.
  bool Enqueue(Mail mail);

  // The RFC 5322 message: headers (the subject in ASCII) and the UTF-8 body, with CRLF line
  // ends. Escaping leading dots for SMTP is left to libcurl.
  static std::string Compose(const std::string& from, const Mail& mail, const std::string& messageId);
  // True when `address` can stand in a header and an SMTP envelope as it is: no blanks,
  // control characters or the marks that separate or quote addresses.
  static bool IsPlainAddress(std::string_view address);

 private:
  void Run();
  platform::Result<void> Deliver(const Mail& mail);
  platform::Result<void> WriteToMaildir(const std::string& message);
  platform::Result<void> SendBySmtp(const Mail& mail, const std::string& message);

  Settings settings_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Mail> queue_;
  bool running_ = false;
  bool stopping_ = false;
  std::atomic<bool> abort_{false};  // read by a running SMTP transfer
};

}  // namespace server
