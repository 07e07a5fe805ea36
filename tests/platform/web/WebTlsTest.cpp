// TLS against a loopback HTTPS server whose certificate nobody vouches for: the layer must
// refuse it unless verification is switched off for the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/web/WebRequest.h"
#include "platform/web/WebSettings.h"

namespace platform::web {
namespace {

using namespace std::chrono_literals;

// Empty functor deleters let the unique_ptrs release through OpenSSL's own free calls, which plain
// delete must not replace.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};

// A fresh P-256 key and a self-signed certificate for 127.0.0.1, valid for a day.
struct SelfSigned {
  std::unique_ptr<EVP_PKEY, PkeyFree> key;
  std::unique_ptr<X509, X509Free> cert;
};

// The fields are filled in first and signed last, because the signature covers everything set
// before it. The certificate takes its own reference to the key, so the two members can be freed
// in either order.
SelfSigned MakeSelfSigned() {
  SelfSigned out;
  out.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  out.cert.reset(X509_new());
  X509* cert = out.cert.get();
  // The version field counts from zero, so 2 means X.509 v3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starting a minute back keeps rounding to whole seconds from making the certificate "not yet
  // valid".
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, out.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject, signed with its own key, is what makes it self-signed.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, out.key.get(), EVP_sha256());
  return out;
}

// Polls every millisecond for up to ten seconds. The state is read once more at the end, so a
// request that finishes right at the deadline still counts.
bool WaitDone(const WebRequest& request) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return request.IsDone();
}

class WebTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the first ASSERT can leave SetUp, since TearDown runs even then and writes
    // saved_ back.
    saved_ = GetWebSettings();
    ASSERT_TRUE(identity_.key && identity_.cert);
    server_ = std::make_unique<httplib::SSLServer>(identity_.cert.get(), identity_.key.get());
    ASSERT_TRUE(server_->is_valid());
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_timeout(1);  // bounds the stop: cpp-httplib waits out idle links
    server_->Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("secure hello", "text/plain");
    });
    // The system picks a free port. Binding before the thread starts means port_ is known and
    // fixed before Fetch builds its URL.
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  }
  // stop() has to come before join(), as the thread sits in listen_after_bind until then. Both
  // checks cover a SetUp that ended early.
  void TearDown() override {
    SetWebSettings(saved_);
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  // Uses EXPECT because a fatal ASSERT cannot return from a function with a result. After a
  // timeout the unfinished request is still handed back.
  std::unique_ptr<WebRequest> Fetch() {
    auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port_) + "/");
    request->Send();
    EXPECT_TRUE(WaitDone(*request));
    return request;
  }

  SelfSigned identity_ = MakeSelfSigned();
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
  WebSettings saved_;
};

TEST_F(WebTlsTest, UntrustedCertificateIsRefusedByDefault) {
  ASSERT_TRUE(GetWebSettings().verifyTls);
  auto request = Fetch();
  EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
  EXPECT_THAT(request->Error(), ::testing::HasSubstr("certificate"));
  EXPECT_TRUE(request->Text().empty());
}

// Same server and certificate as in the refusal test, so only the flag can explain the different
// result. TearDown restores the settings.
TEST_F(WebTlsTest, VerificationCanBeSwitchedOffForTests) {
  WebSettings settings;
  settings.verifyTls = false;
  SetWebSettings(settings);
  auto request = Fetch();
  ASSERT_EQ(request->GetResult(), WebRequest::Result::Success) << request->Error();
  EXPECT_EQ(request->Text(), "secure hello");
}

}  // namespace
}  // namespace platform::web
