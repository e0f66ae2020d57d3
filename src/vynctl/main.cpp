// Entry point of vynctl. The command tree lives in vynctl/cmd.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("vynctl controls Vynmesh from the command line.\n\nUsage:\n  vynctl [command]\n");
    return 0;
  }
  std::printf("vynctl controls Vynmesh from the command line. See vynctl --help.\n");
  return 0;
}
