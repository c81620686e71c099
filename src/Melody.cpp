#include "Melody.h"

#include "ResourceImages.h"

MCIDEVICEID MelodyDevice = 0;
HWND MelodyNotifyWnd = nullptr;
char* MelodyFileName = nullptr;

MCIERROR OpenMelody(HWND Window) {
  MelodyFileName = ExtractResourceToTempFile("belvo3-mid", "melody");

  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(MCI_DEVTYPE_SEQUENCER));
  open.lpstrElementName = MelodyFileName;
  // The sequencer is named by its type number: the file's extension (.TMP)
  // says nothing. MCI reads the number only together with MCI_OPEN_TYPE.
  MCIERROR result = mciSendCommandA(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID,
                                    reinterpret_cast<DWORD_PTR>(&open));
  if (result != 0) return result;  // silent: the file stays until CloseMelody

  MelodyDevice = open.wDeviceID;
  MelodyNotifyWnd = Window;
  return PlayMelody(50);
}

// Positions are in the sequencer's default format, sixteenth notes for this
// tune: 127 is the start of its last sixteenth.
MCIERROR PlayMelody(DWORD From) {
  MCI_PLAY_PARMS play{};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(MelodyNotifyWnd);
  play.dwFrom = From;
  play.dwTo = 127;
  return mciSendCommandA(MelodyDevice, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, reinterpret_cast<DWORD_PTR>(&play));
}

void CloseMelody() {
  mciSendCommandA(MelodyDevice, MCI_CLOSE, MCI_WAIT, 0);
  DeleteFileA(MelodyFileName);
  delete[] MelodyFileName;
}
