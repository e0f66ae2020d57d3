/*
 * Reads the level table of ARCHITECTURE.md, builds a graph of the library folders from the include
 * lines under src/, and reports as text the edges that climb a level and the cycles. Check drives
 * the run: the folders have to be found before the includes are read, because a file's folder is
 * looked up in that set. The level check and the cycle search then work on the same edges, each of
 * which keeps one include line as evidence for the message. Files are sorted and the graph is held
 * in ordered containers, so an unchanged tree gives the same report again.
 */
#include "include_check.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace vyn::include_check {
namespace {

namespace fs = std::filesystem;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Drops one outer bar at each end, then splits at the rest: "| a | b |" gives "a" and "b". Empty
// cells are kept, and an empty row still gives one empty cell.
std::vector<std::string_view> Cells(std::string_view row) {
  row = Trim(row);
  if (row.starts_with('|')) row.remove_prefix(1);
  if (row.ends_with('|')) row.remove_suffix(1);
  std::vector<std::string_view> cells;
  for (size_t start = 0;;) {
    const size_t bar = row.find('|', start);
    cells.push_back(Trim(row.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return cells;
}

// The texts between backticks.
std::vector<std::string> Quoted(std::string_view cell) {
  std::vector<std::string> out;
  for (size_t open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open)) {
    const size_t close = cell.find('`', open + 1);
    // A backtick without a partner ends the search; the quoted texts before it are kept.
    if (close == std::string_view::npos) break;
    out.emplace_back(cell.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return out;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Cuts the name at its last dot, so "text_test.cpp" is judged by "text_test"; a name without a dot
// is judged whole.
bool IsTestFile(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot);
  return stem.ends_with("_test");
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".def" || ext == ".inc";
}

// The path in every #include "..." line of `text`.
std::vector<std::string> Includes(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string_view rest = Trim(line);
    if (!rest.starts_with('#')) continue;
    // Blanks may stand between "#" and "include", and the later trims allow them before the quote
    // as well. Text after the closing quote is ignored.
    rest = Trim(rest.substr(1));
    if (!rest.starts_with("include")) continue;
    rest = Trim(rest.substr(7));
    if (!rest.starts_with('"')) continue;
    const size_t close = rest.find('"', 1);
    if (close != std::string_view::npos) out.emplace_back(rest.substr(1, close - 1));
  }
  return out;
}

struct Edge {
  std::string file;      // the including file, relative to the root
  std::string included;  // the path as written
};

// The folder graph of one source tree. FindFolders has to run before ReadIncludes: with no folders
// known, FolderOf answers "" for every file and no edge is recorded.
class Tree {
 public:
  explicit Tree(fs::path root) : root_(std::move(root)), src_(root_ / "src") {}

  // The library folders: those under src/ with a CMakeLists.txt.
  void FindFolders() {
    if (!fs::is_directory(src_)) return;
    for (const auto& entry : fs::recursive_directory_iterator(src_)) {
      if (entry.is_regular_file() && entry.path().filename() == "CMakeLists.txt") {
        folders_.insert(fs::relative(entry.path().parent_path(), src_).generic_string());
      }
    }
  }

  // The library folder that holds `relative` (a path under src/), or "".
  std::string FolderOf(const std::string& relative) const {
    // Climbs from the file's directory towards src/ until a library folder matches, so the deepest
    // one wins: with "app" and "app/sub" both libraries, "app/sub/x/y.h" tries "app/sub/x" and
    // then stops at "app/sub".
    std::string dir = fs::path(relative).parent_path().generic_string();
    for (;;) {
      if (folders_.count(dir)) return dir;
      if (dir.empty()) return "";
      const size_t slash = dir.rfind('/');
      dir = slash == std::string::npos ? "" : dir.substr(0, slash);
    }
  }

  // Edges between folders, from every include of a file that is no test.
  void ReadIncludes() {
    if (!fs::is_directory(src_)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(src_)) {
      if (entry.is_regular_file() && IsSource(entry.path()) && !IsTestFile(entry.path().filename().string())) {
        files.push_back(entry.path());
      }
    }
    // Directory iteration has no fixed order. Sorting decides which file is read first, and so
    // which include is quoted for an edge.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      const std::string relative = fs::relative(file, src_).generic_string();
      const std::string from = FolderOf(relative);
      if (from.empty()) continue;
      for (const std::string& included : Includes(ReadText(file))) {
        if (!fs::is_regular_file(src_ / included)) continue;  // a system or generated header
        const std::string to = FolderOf(included);
        // Includes within one folder make no edge, so the graph has no self-loops; the cycle
        // search relies on that when it drops components of a single folder.
        if (to.empty() || to == from) continue;
        // Only the first include from one folder to another is kept; later ones leave the edge as
        // it is.
        edges_[from].try_emplace(to, Edge{"src/" + relative, included});
      }
    }
  }

  const std::set<std::string>& folders() const { return folders_; }
  const std::map<std::string, std::map<std::string, Edge>>& edges() const { return edges_; }

 private:
  fs::path root_, src_;
  std::set<std::string> folders_;
  std::map<std::string, std::map<std::string, Edge>> edges_;
};

// The level of every folder: the row naming it or its nearest named ancestor.
std::map<std::string, size_t> Assign(const std::vector<Level>& levels, const std::set<std::string>& folders,
                                     std::vector<std::string>& problems) {
  std::map<std::string, size_t> named;
  for (size_t i = 0; i < levels.size(); ++i) {
    for (const std::string& folder : levels[i].folders) {
      // A folder named twice keeps the level of its first row; the second naming is only reported.
      if (!named.emplace(folder, i).second) {
        problems.push_back("the level table names " + folder + " twice");
      }
    }
  }
  for (const auto& [folder, level] : named) {
    // A row may name a parent that is no library itself, as long as a library lies below it. The
    // added "/" keeps "api" from matching "apix".
    const bool exists = std::any_of(folders.begin(), folders.end(), [&folder = folder](const std::string& f) {
      return f == folder || f.starts_with(folder + "/");
    });
    if (!exists) problems.push_back("the level table names " + folder + ", which holds no library folder");
  }
  std::map<std::string, size_t> assigned;
  for (const std::string& folder : folders) {
    std::string dir = folder;
    // Tries the folder itself, then each parent in turn, so a row for "api/broker" takes
    // precedence over one for "api".
    for (;;) {
      if (auto it = named.find(dir); it != named.end()) {
        assigned[folder] = it->second;
        break;
      }
      const size_t slash = dir.rfind('/');
      if (slash == std::string::npos) {
        // The folder stays out of the result, and Check skips its edges instead of reporting them
        // against an unknown level.
        problems.push_back("src/" + folder + " has no level in the table of ARCHITECTURE.md");
        break;
      }
      dir = dir.substr(0, slash);
    }
  }
  return assigned;
}

// One cycle through each group of folders that reach one another, as the
// list of its folders with the first one repeated at the end.
std::vector<std::vector<std::string>> Cycles(const std::map<std::string, std::map<std::string, Edge>>& edges,
                                             const std::set<std::string>& folders) {
  // Tarjan's strongly connected components, then a shortest way round in
  // each component of more than one folder.
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> components;
  int next = 0;
  // `index` is the order of first visit; `low` is the smallest index found to be reachable through
  // the subtree of `v` while still on the stack. It is a std::function so that the lambda can call
  // itself.
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    on_stack.insert(v);
    if (auto out = edges.find(v); out != edges.end()) {
      for (const auto& [w, edge] : out->second) {
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (on_stack.count(w)) {
          // A folder that has left the stack belongs to a finished component and must not lower
          // `low`, or separate components would be merged.
          low[v] = std::min(low[v], index[w]);
        }
      }
    }
    // Only the first visited folder of a component keeps low equal to index; everything above it
    // on the stack belongs to the same component and is popped with it.
    if (low[v] != index[v]) return;
    std::vector<std::string> component;
    for (;;) {
      std::string w = stack.back();
      stack.pop_back();
      on_stack.erase(w);
      component.push_back(w);
      if (w == v) break;
    }
    if (component.size() > 1) components.push_back(std::move(component));
  };
  for (const std::string& folder : folders) {
    if (!index.count(folder)) visit(folder);
  }
  std::vector<std::vector<std::string>> cycles;
  for (std::vector<std::string>& component : components) {
    // Starting from the smallest name makes the reported cycle independent of the order in which
    // the search met the folders.
    std::sort(component.begin(), component.end());
    const std::set<std::string> members(component.begin(), component.end());
    const std::string& start = component.front();
    // Breadth first from `start` back to it, inside the component.
    std::map<std::string, std::string> parent;
    std::vector<std::string> queue = {start};
    std::optional<std::string> last;
    for (size_t head = 0; head < queue.size() && !last; ++head) {
      const std::string v = queue[head];
      // at() finds an entry for each queued folder: a member of a component of several folders has
      // at least one edge out.
      for (const auto& [w, edge] : edges.at(v)) {
        if (!members.count(w)) continue;
        if (w == start) {
          last = v;
          break;
        }
        // The first folder to reach `w` becomes its parent, which keeps the way back shortest and
        // queues each member once.
        if (parent.emplace(w, v).second) queue.push_back(w);
      }
    }
    std::vector<std::string> cycle = {start};
    // `last` is set because the members all reach one another. The parents are followed backwards
    // and each is inserted right after the start: for a -> b -> c -> a, `last` is c, and the list
    // grows from {a} to {a, c} to {a, b, c} before a is added again.
    for (std::string v = *last; v != start; v = parent.at(v)) cycle.insert(cycle.begin() + 1, v);
    cycle.push_back(start);
    cycles.push_back(std::move(cycle));
  }
  std::sort(cycles.begin(), cycles.end());
  return cycles;
}

}  // namespace

std::vector<Level> ReadLevels(std::string_view markdown, std::string& error) {
  std::vector<Level> levels;
  std::istringstream lines{std::string(markdown)};
  bool in_section = false;
  int table_rows = 0;
  for (std::string line; std::getline(lines, line);) {
    std::string_view text = Trim(line);
    if (text.starts_with("#")) {
      // Once rows have been seen, a heading ends the table. Before that, any other heading, even a
      // deeper one, leaves the section.
      if (in_section && table_rows > 0) break;
      in_section = text == "## Levels";
      continue;
    }
    if (!in_section) continue;
    if (!text.starts_with('|')) {
      // Text before the table is skipped, but the first line after it that is no row ends the
      // reading, so a second table in the section is not read.
      if (table_rows > 0) break;
      continue;
    }
    // The header row and the separator row come first.
    if (table_rows++ < 2) continue;
    const std::vector<std::string_view> cells = Cells(text);
    Level level;
    level.name = cells.empty() ? "" : std::string(cells.front());
    // Every cell after the name is searched, and only texts in backticks count; a remark such as
    // "(tests only)" is passed over.
    for (size_t i = 1; i < cells.size(); ++i) {
      for (std::string& folder : Quoted(cells[i])) level.folders.push_back(std::move(folder));
    }
    if (level.name.empty() || level.folders.empty()) {
      error = "a row of the level table names no level or no folder: " + std::string(text);
      return {};
    }
    levels.push_back(std::move(level));
  }
  if (levels.empty()) {
    error = "ARCHITECTURE.md has no table of levels under \"## Levels\"";
    return {};
  }
  return levels;
}

std::vector<std::string> Check(const fs::path& root) {
  std::vector<std::string> problems;
  const fs::path architecture = root / "ARCHITECTURE.md";
  if (!fs::is_regular_file(architecture)) return {"no ARCHITECTURE.md in " + root.string()};
  std::string error;
  const std::vector<Level> levels = ReadLevels(ReadText(architecture), error);
  if (levels.empty()) return {error};

  Tree tree(root);
  tree.FindFolders();
  tree.ReadIncludes();
  const std::map<std::string, size_t> level_of = Assign(levels, tree.folders(), problems);

  for (const auto& [from, targets] : tree.edges()) {
    for (const auto& [to, edge] : targets) {
      auto a = level_of.find(from), b = level_of.find(to);
      // Levels are compared by their row number, lowest first. With base at 0 and program at 1,
      // program including base passes (0 <= 1), while base including program is reported. Edges of
      // a folder without a level are skipped, as Assign has already reported that folder.
      if (a == level_of.end() || b == level_of.end() || b->second <= a->second) continue;
      problems.push_back(from + " (" + levels[a->second].name + ") includes " + to + " (" + levels[b->second].name +
                         "), a level above it: " + edge.file + " includes \"" + edge.included + "\"");
    }
  }
  // A cycle that spans levels shows up twice: here, and above through its climbing edge. A cycle
  // within one level is found only here.
  for (const std::vector<std::string>& cycle : Cycles(tree.edges(), tree.folders())) {
    std::string text = "include cycle:";
    std::string how;
    // The first folder is repeated at the end, so the loop stops one short: {a, b, a} gives the
    // two edges a -> b and b -> a.
    for (size_t i = 0; i + 1 < cycle.size(); ++i) {
      text += " " + cycle[i] + " ->";
      const Edge& edge = tree.edges().at(cycle[i]).at(cycle[i + 1]);
      how += (how.empty() ? "" : "; ") + edge.file + " includes \"" + edge.included + "\"";
    }
    problems.push_back(text + " " + cycle.back() + " (" + how + ")");
  }
  return problems;
}

}  // namespace vyn::include_check
