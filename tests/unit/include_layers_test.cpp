// The module's folders include only downward: the module entry and registry
// over the dialog resources, over the filters, over the thread pool, over the
// frame; a filter reaches no other filter's folder (its group's shared files
// are its own); no folders include each other, however long the way round;
// and nothing outside src/ but the platform layer is included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLayers = {"frame", "threadpool", "filters", "resources", "module"};  // bottom first

int LayerOf(const std::string& folder) {
  const std::string top = folder.substr(0, folder.find('/'));
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == top) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> Parts(const std::string& folder) {
  std::vector<std::string> parts;
  for (size_t at = 0; at <= folder.size();) {
    const size_t end = std::min(folder.find('/', at), folder.size());
    parts.push_back(folder.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// filters/<group>/<filter>/...: the filter's folder, or "" for a group's shared folder.
std::string FilterOf(const std::string& folder) {
  const std::vector<std::string> p = Parts(folder);
  return p.size() >= 3 && p[0] == "filters" ? p[0] + "/" + p[1] + "/" + p[2] : "";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool Reaches(const std::map<std::string, std::set<std::string>>& edges, const std::string& from,
             const std::string& to, std::set<std::string>& seen) {
  if (from == to) return true;
  if (!seen.insert(from).second) return false;
  const auto it = edges.find(from);
  if (it == edges.end()) return false;
  for (const std::string& next : it->second)
    if (Reaches(edges, next, to, seen)) return true;
  return false;
}

TEST(IncludeLayers, EveryIncludeRunsDown) {
  const fs::path src = fs::path(KEVRA_SOURCE_DIR) / "src";
  std::map<std::string, std::set<std::string>> edges;
  ASSERT_TRUE(fs::is_directory(src)) << src;
  std::vector<std::string> faults;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    const std::string from = FolderOf(file);
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string directive = "#include \"";
      if (line.rfind(directive, 0) != 0) continue;
      const std::string target = line.substr(directive.size(), line.find('"', directive.size()) - directive.size());
      const std::string where = file + ":" + std::to_string(number) + " includes " + target;
      if (target.rfind("platform/", 0) == 0) continue;
      if (!fs::exists(src / target)) {
        faults.push_back(where + ": not a path under src/ or platform/");
        continue;
      }
      const std::string to = FolderOf(target);
      if (to == from) continue;
      if (LayerOf(from) < LayerOf(to)) faults.push_back(where + ": a layer above its own");
      const std::string filter = FilterOf(to);
      if (!filter.empty() && LayerOf(from) == LayerOf(to) && filter != FilterOf(from))
        faults.push_back(where + ": another filter's folder");
      edges[from].insert(to);
    }
  }
  for (const auto& [from, targets] : edges)
    for (const std::string& to : targets) {
      std::set<std::string> seen;
      if (Reaches(edges, to, from, seen)) faults.push_back(from + " includes " + to + ", which leads back to it");
    }
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

}  // namespace
