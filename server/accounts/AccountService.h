#pragma once
// Accounts: sign-up, login, profile update, password change and forgotten-password requests.
#include <cstddef>
#include <string>

namespace server {

class FormInput;
struct RequestContext;

class AccountService {
 public:
  static std::string Login(RequestContext& ctx, const FormInput& form);
  static std::string Signup(RequestContext& ctx, const FormInput& form);
  static std::string UpdateProfile(RequestContext& ctx, const FormInput& form);
  static std::string ChangePassword(RequestContext& ctx, const FormInput& form);
  // Answers with "status" (the key the forgot-password form reads) and the same text
  // whether or not the address belongs to an account; an account's address is sent a
  // one-time link to the reset page.
  static std::string ForgotPassword(RequestContext& ctx, const FormInput& form);
};

}  // namespace server
