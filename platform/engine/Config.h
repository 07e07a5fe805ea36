#pragma once
// Settings read at start-up, each from the first of: a command-line flag (--key=value or
// --key value), an environment variable, a config file ("key = value" lines, # comments),
// or the built-in default. Lets a deployment change what would otherwise be fixed at build.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ConfigKey {
  std::string name;      // "base-url": the flag --base-url and the file key base-url
  std::string envVar;    // "WAYMARK_BASE_URL"
  std::string fallback;  // the default
};

class Config {
 public:
  explicit Config(std::vector<ConfigKey> keys) : keys_(std::move(keys)) {}

  // Reads the file first (a missing file is fine; a bad line is reported), then the
  // environment, then the flags. Returns the errors it met; arguments it does not know are
  // kept in Remaining() for the caller.
  std::vector<std::string> Load(const std::vector<std::string>& args, const std::string& configFile = {});

  std::string Get(const std::string& name) const;
  void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
  const std::vector<std::string>& Remaining() const { return remaining_; }

  // $XDG_CONFIG_HOME/waymark/<file>, else ~/.config/waymark/<file>.
  static std::string UserConfigPath(const std::string& file);

 private:
  const ConfigKey* FindKey(const std::string& name) const;
  std::vector<ConfigKey> keys_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> remaining_;
};

}  // namespace platform
