// Trees made to stress what a file's scan takes from the files scanned
// before it: type words that headers and earlier files define, typedefs
// inside includes, include cycles, headers reached under two spellings, asm
// lines, and files whose scan ends early (an unbalanced brace) before names
// they would have defined. A name's being a type word decides which
// tag a line gives ("int v M;" tags v when M is a type word, else M). Every
// parallel run of such a tree must give the serial run's bytes.
#pragma once

#include <cstdio>
#include <map>
#include <random>
#include <string>

// Statements for a function body, count lines of them: no tags, but every
// word a type-word question.
inline std::string OrderStressBody(int count) {
  std::string body;
  for (int i = 0; i < count; ++i) body += "  x" + std::to_string(i % 97) + " = M" + std::to_string(i % 24) + ";\n";
  return body;
}

inline std::string OrderStressFile(std::mt19937& random, int files) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto header = [&]() {
    static const char* const kSpellings[] = {"h%02d.h", "./h%02d.h", "../h%02d.h", "sub/h%02d.h", "H%02d.H"};
    char name[32];
    std::snprintf(name, sizeof name, kSpellings[pick(5)], pick(files));
    return std::string(name);
  };
  std::string text;
  int lines = 5 + pick(30);
  for (int i = 0; i < lines; ++i) {
    char line[160];
    int m = pick(24), t = pick(24), v = pick(1000);
    switch (pick(14)) {
      case 0:
      case 1: std::snprintf(line, sizeof line, "#define M%d 1\n", m); break;
      case 2: std::snprintf(line, sizeof line, "typedef unsigned T%d;\n", t); break;
      case 3:
        std::snprintf(line, sizeof line, "typedef struct S%d { T%d m%d; M%d n%d; } T%d;\n", v, t, v, m, v, t);
        break;
      case 4:
      case 5: std::snprintf(line, sizeof line, "int v%d M%d;\n", v, m); break;
      case 6: std::snprintf(line, sizeof line, "T%d w%d T%d, x%d;\n", t, v, pick(24), v); break;
      case 7: std::snprintf(line, sizeof line, "void f%d(void) M%d { M%d: T%d y; }\n", v, m, pick(24), t); break;
      case 8:
      case 9: std::snprintf(line, sizeof line, "#include \"%s\"\n", header().c_str()); break;
      case 10: std::snprintf(line, sizeof line, "T%d;\nM%d:\n", t, m); break;
      case 11:
        std::snprintf(line, sizeof line, "%s\n", pick(3) == 0 ? "}" : pick(2) == 0 ? "asm nop\n}" : "int z;");
        break;
      case 12: std::snprintf(line, sizeof line, "struct T%d { int M%d; } u%d;\n", t, m, v); break;
      default: std::snprintf(line, sizeof line, "/* M%d */ long q%d; // T%d\n", m, v, t); break;
    }
    text += line;
  }
  return text;
}

// The files of the tree of seed, by their paths relative to its root.
inline std::map<std::string, std::string> OrderStressTree(unsigned seed) {
  std::mt19937 random(seed);
  const int files = 12 + static_cast<int>(random() % 40);
  std::map<std::string, std::string> tree;
  static const char* const kPlaces[] = {"h%02d.h", "sub/h%02d.h", "sub/deep/c%02d.c", "c%02d.c", "other/c%02d.c"};
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, kPlaces[random() % 5], i);
    tree[name] = OrderStressFile(random, files);
  }
  return tree;
}
