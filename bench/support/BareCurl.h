#pragma once
// The anchor for the web layer and for one backend operation: bare libcurl, one easy handle
// whose connection is reused, blocking in curl_easy_perform. What a round trip costs with
// nothing of ours around it.
#include <curl/curl.h>

#include <string>

namespace bench {

class BareCurl {
 public:
  BareCurl() : curl_(curl_easy_init()) {
    curl_easy_setopt(
        curl_, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
  }
  ~BareCurl() { curl_easy_cleanup(curl_); }
  BareCurl(const BareCurl&) = delete;
  BareCurl& operator=(const BareCurl&) = delete;

  bool Get(const std::string& url) {
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    return Perform();
  }
  bool Post(const std::string& url, const std::string& body) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    return Perform();
  }

 private:
  bool Perform() {
    long status = 0;
    return curl_easy_perform(curl_) == CURLE_OK &&
           curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  }
  CURL* curl_;
};

}  // namespace bench
