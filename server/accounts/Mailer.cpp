/*
 * Takes mails from request threads and delivers them one at a time on its own thread, into a
 * Maildir folder when smtpUrl is empty and through libcurl otherwise. Start checks the settings
 * and launches Run; Enqueue accepts mails only between Start and Stop; Run takes them off the
 * queue and gives them to Deliver, which composes the message and picks the route. The mutex
 * guards the queue, while abort_ is atomic because a transfer reads it without the lock. A mail
 * that fails is logged and dropped, not queued again.
 */
#include "server/accounts/Mailer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>

#include "server/accounts/Crypto.h"

namespace server {
namespace {

constexpr long kConnectSeconds = 10;
constexpr long kTransferSeconds = 60;

// The fixed +0000 is right because gmtime_r gives UTC. strftime takes the day and month names from
// the process locale, and the header needs the English ones of the C locale.
std::string HeaderDate(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

// The IPv6 address is listed twice because libcurl's URL parser returns such a host with its
// brackets.
bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

struct CurlUrl {
  CURLU* handle = curl_url();
  ~CurlUrl() { curl_url_cleanup(handle); }
  CurlUrl() = default;
  CurlUrl(const CurlUrl&) = delete;
  CurlUrl& operator=(const CurlUrl&) = delete;

  // libcurl allocates the text, so it is copied and given back with curl_free. A part the URL does
  // not have comes back as an empty string.
  std::string Part(CURLUPart part) const {
    char* value = nullptr;
    if (curl_url_get(handle, part, &value, 0) != CURLUE_OK || value == nullptr) return {};
    std::string out(value);
    curl_free(value);
    return out;
  }
};

// The scheme and host of an SMTP URL; false when it is not one.
bool ReadSmtpUrl(const std::string& url, std::string& scheme, std::string& host) {
  CurlUrl parsed;
  // Without flags libcurl guesses no scheme, so a bare host name is refused here.
  if (parsed.handle == nullptr || curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  scheme = parsed.Part(CURLUPART_SCHEME);
  host = parsed.Part(CURLUPART_HOST);
  return (scheme == "smtp" || scheme == "smtps") && !host.empty();
}

struct Upload {
  const std::string* message;
  size_t sent = 0;
};

// Each call hands libcurl the next piece, and 0 marks the end. A 100-byte message read through a
// 64-byte buffer goes out as 64 bytes, then 36, then 0.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  size_t n = std::min(size * count, upload->message->size() - upload->sent);
  std::copy_n(upload->message->data() + upload->sent, n, buffer);
  upload->sent += n;
  return n;
}

// Ends a transfer once the mailer stops, so Stop never waits for a slow SMTP server.
int KeepGoing(void* user, curl_off_t /*dltotal*/, curl_off_t /*dlnow*/, curl_off_t /*ultotal*/, curl_off_t /*ulnow*/) {
  // Any value but 0 makes libcurl break off the transfer.
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

Mailer::Mailer(Settings settings) : settings_(std::move(settings)) {}

Mailer::~Mailer() { Stop(); }

bool Mailer::IsPlainAddress(std::string_view address) {
  if (address.empty() || address.find('@') == std::string_view::npos) return false;
  return std::none_of(address.begin(), address.end(), [](char c) {
    // With a signed char, a UTF-8 byte such as 0xC3 would be negative and count as a control
    // character. The cast lets bytes from 0x80 up pass, while line breaks fall under the first
    // test and cannot start another header.
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f || std::strchr("<>,;:\"()[]\\", c) != nullptr;
  });
}

platform::Result<void> Mailer::Start() {
  if (running_) return {};
  if (!IsPlainAddress(settings_.from)) {
    return platform::Failure("the sender address \"" + settings_.from + "\" is not a plain e-mail address");
  }
  if (settings_.smtpUrl.empty()) {
    std::error_code ec;
    for (const char* sub : {"tmp", "new", "cur"}) {
      std::filesystem::create_directories(std::filesystem::path(settings_.maildir) / sub, ec);
      if (ec) {
        return platform::Failure("cannot create the mail folder " + settings_.maildir + ": " + ec.message());
      }
    }
  } else {
    std::string scheme;
    std::string host;
    if (!ReadSmtpUrl(settings_.smtpUrl, scheme, host)) {
      return platform::Failure("the mail server address must be smtp://HOST[:PORT] or smtps://HOST[:PORT]");
    }
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      return platform::Failure("libcurl could not be initialised");
    }
  }
  // Cleared before the thread exists, so that a stopped mailer can start again: Run would return
  // at once if it found stopping_ still set and the queue empty.
  abort_.store(false);
  stopping_ = false;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return {};
}

void Mailer::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    // Set under the mutex, so Run cannot miss it between testing its wait condition and falling
    // asleep.
    stopping_ = true;
  }
  abort_.store(true);
  wake_.notify_all();
  // Joined with the mutex free, because Run takes it again after each delivery. running_ drops
  // only afterwards, and a second Stop, such as the destructor's, then returns early.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  running_ = false;
}

bool Mailer::Enqueue(Mail mail) {
  if (!IsPlainAddress(mail.to)) return false;
  {
    std::lock_guard lock(mutex_);
    // A full queue refuses the new mail and keeps the old ones. The mail being delivered has
    // already left the queue and does not count towards the limit.
    if (!running_ || stopping_ || queue_.size() >= settings_.queueLimit) return false;
    queue_.push_back(std::move(mail));
  }
  wake_.notify_one();
  return true;
}

void Mailer::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything was delivered
    Mail mail = std::move(queue_.front());
    queue_.pop_front();
    // Delivery runs unlocked, so Enqueue waits neither for the disk nor for a mail server.
    lock.unlock();
    if (auto delivered = Deliver(mail); !delivered) {
      // The address may be logged; the body holds a one-time link and never is.
      std::cerr << "waymark-server: the mail to " << mail.to << " was not delivered: " << delivered.error()
                << std::endl;
    }
    lock.lock();
  }
}

// The subject and the message id go in as they stand, so a caller must pass them without line
// breaks.
std::string Mailer::Compose(const std::string& from, const Mail& mail, const std::string& messageId) {
  std::string message;
  message += "Date: " + HeaderDate(mail.date) + "\r\n";
  message += "From: Waymark <" + from + ">\r\n";
  message += "To: <" + mail.to + ">\r\n";
  message += "Subject: " + mail.subject + "\r\n";
  message += "Message-ID: <" + messageId + ">\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "Content-Type: text/plain; charset=utf-8\r\n";
  message += "Content-Transfer-Encoding: 8bit\r\n";
  message += "\r\n";
  for (char c : mail.text) {
    // Dropping each CR and writing CRLF for each LF gives the same bytes whether the body came
    // with LF or CRLF line ends.
    if (c == '\r') continue;
    if (c == '\n') {
      message += "\r\n";
    } else {
      message += c;
    }
  }
  if (message.size() < 2 || message.compare(message.size() - 2, 2, "\r\n") != 0) message += "\r\n";
  return message;
}

platform::Result<void> Mailer::Deliver(const Mail& mail) {
  // Start refused a sender without an @, so find succeeds here; no-reply@localhost gives
  // localhost.
  std::string domain = settings_.from.substr(settings_.from.find('@') + 1);
  std::string message = Compose(settings_.from, mail, Crypto::RandomHex(16) + "@" + domain);
  if (settings_.smtpUrl.empty()) return WriteToMaildir(message);
  return SendBySmtp(mail, message);
}

platform::Result<void> Mailer::WriteToMaildir(const std::string& message) {
  // A unique name as Maildir wants it: the time, something no other delivery shares, the host.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  std::string name = std::to_string(seconds.count()) + ".R" + Crypto::RandomHex(8) + ".waymark";
  std::filesystem::path folder(settings_.maildir);
  std::string temporary = (folder / "tmp" / name).string();
  std::string delivered = (folder / "new" / name).string();

  // O_EXCL makes a name that already exists an error instead of overwriting another mail, and mode
  // 0600 lets only the server's own user read the link inside.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return platform::Failure("cannot create " + temporary + ": " + std::strerror(errno));
  }
  size_t written = 0;
  bool ok = true;
  while (ok && written < message.size()) {
    ssize_t n = ::write(fd, message.data() + written, message.size() - written);
    // A signal may interrupt the call before a byte is written, which is no failure. A short write
    // goes on from the offset reached.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      written += static_cast<size_t>(n);
    }
  }
  // Synced before the rename, so that a crash does not leave a mail in new/ whose content never
  // reached the disk. The next line closes the descriptor even when an earlier step failed.
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temporary.c_str(), delivered.c_str()) != 0) {
    std::string error = "cannot write " + delivered + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return platform::Failure(std::move(error));
  }
  return {};
}

platform::Result<void> Mailer::SendBySmtp(const Mail& mail, const std::string& message) {
  std::string scheme;
  std::string host;
  // The result is not needed: Start has already accepted this URL.
  ReadSmtpUrl(settings_.smtpUrl, scheme, host);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    return platform::Failure("libcurl could not start a transfer");
  }
  std::string from = "<" + settings_.from + ">";
  std::string to = "<" + mail.to + ">";
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(curl_slist_append(nullptr, to.c_str()),
                                                                         &curl_slist_free_all);
  // libcurl keeps pointers to this struct, the recipient list and the error buffer, so all of them
  // must outlive curl_easy_perform.
  Upload upload{&message};
  char curlError[CURL_ERROR_SIZE] = "";
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, settings_.smtpUrl.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadMessage);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kTransferSeconds);
  // Keeps libcurl from using signals for its timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // libcurl calls the progress function only when this is 0; otherwise abort_ would go unread and
  // Stop would wait for the transfer.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &KeepGoing);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &abort_);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);
  // The mail carries a one-time link: beyond this machine it only travels encrypted (smtps,
  // or STARTTLS that must succeed), with the server's certificate checked as libcurl does by
  // default. A relay on loopback may speak plain SMTP, and gets STARTTLS when it offers it.
  if (scheme == "smtp") {
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     IsLoopbackHost(host) ? static_cast<long>(CURLUSESSL_TRY) : static_cast<long>(CURLUSESSL_ALL));
  }
  CURLcode result = curl_easy_perform(h);
  if (result != CURLE_OK) {
    return platform::Failure(curlError[0] != '\0' ? curlError : curl_easy_strerror(result));
  }
  return {};
}

}  // namespace server
