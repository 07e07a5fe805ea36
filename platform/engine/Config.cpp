/*
 * Merges settings into one map by writing the weakest source first, so that later ones overwrite
 * it: file, environment, then flags. Get falls back to a key's default only when no source stored
 * a value. Only declared keys are taken from these sources; unknown file lines become errors,
 * while unknown flags are handed back to the caller.
 */
#include "platform/engine/Config.h"

#include <cstdlib>
#include <fstream>

namespace platform {
namespace {
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}
}  // namespace

const ConfigKey* Config::FindKey(const std::string& name) const {
  for (const auto& k : keys_)
    if (k.name == name) return &k;
  return nullptr;
}

std::vector<std::string> Config::Load(const std::vector<std::string>& args, const std::string& configFile) {
  std::vector<std::string> errors;
  remaining_.clear();
  std::string file = configFile;
  // The flags are applied last but the file is read first, so its name is looked up in a pass of
  // its own. The last --config wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config" && i + 1 < args.size()) file = args[i + 1];
    if (args[i].rfind("--config=", 0) == 0) file = args[i].substr(9);
  }
  if (!file.empty()) {
    std::ifstream in(file);
    std::string line;
    int number = 0;
    // A file that did not open leaves the stream failed, which skips the loop without an error.
    while (in && std::getline(in, line)) {
      ++number;
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      const auto eq = line.find('=');
      const std::string key = eq == std::string::npos ? line : Trim(line.substr(0, eq));
      if (eq == std::string::npos || !FindKey(key)) {
        errors.push_back(file + ":" + std::to_string(number) + ": unknown setting '" + key + "'");
        continue;
      }
      // Only the first '=' splits the line, so a value may contain more of them.
      values_[key] = Trim(line.substr(eq + 1));
    }
  }
  // A variable that is set but empty counts as unset and leaves the file's value standing.
  for (const auto& k : keys_)
    if (!k.envVar.empty())
      if (const char* v = std::getenv(k.envVar.c_str()); v && *v) values_[k.name] = v;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--config") {
      ++i;
      continue;
    }
    if (a.rfind("--config=", 0) == 0) continue;
    if (a.rfind("--", 0) != 0) {
      remaining_.push_back(a);
      continue;
    }
    const auto eq = a.find('=');
    // For --base-url=x, eq is 10, so 8 characters from index 2 give base-url.
    const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    if (!FindKey(name)) {
      remaining_.push_back(a);
      continue;
    }
    if (eq != std::string::npos) {
      values_[name] = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like, even when it begins with dashes.
      values_[name] = args[++i];
    } else {
      errors.push_back("--" + name + " needs a value");
    }
  }
  return errors;
}

std::string Config::Get(const std::string& name) const {
  if (auto it = values_.find(name); it != values_.end()) return it->second;
  const ConfigKey* k = FindKey(name);
  return k ? k->fallback : std::string();
}

// Empty when neither variable is set, which Load takes as no file.
std::string Config::UserConfigPath(const std::string& file) {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/waymark/" + file;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/waymark/" + file;
  return {};
}

}  // namespace platform
