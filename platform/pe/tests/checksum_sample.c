/* A small desktop program whose executable, as mingw-w64 links it, carries a checksum. */
#include <stdio.h>

int main(int argc, char** argv) {
  printf("%d %s\n", argc, argc > 0 ? argv[0] : "");
  return 0;
}
