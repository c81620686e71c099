// What a program in the Wine prefix is told about the desktop and the
// disk, printed for the Wine test: the work area the card centres itself
// in and rests on, and the temporary directory its tune goes to.
#include <windows.h>

#include <cstdio>

int main() {
  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return 1;
  char temp[MAX_PATH + 1] = {};
  if (GetTempPathA(MAX_PATH, temp) == 0) return 2;
  std::printf("workarea %ld %ld %ld %ld\n", work.left, work.top, work.right, work.bottom);
  std::printf("temp %s\n", temp);
  return 0;
}
