// Resources, temporary files and the card's pictures.
//
// Every picture the windows show lives here from LoadImages to FreeImages.
// The frames and the bubble are premultiplied once, right after loading; the
// bubble canvas keeps the stored pixels and is redrawn for every bubble step.
#pragma once

#include "win32.h"

extern HBITMAP ImageFrame1;
extern HBITMAP ImageFrame2;
extern int FrameWidth;
extern int FrameHeight;
extern HBITMAP ImageBubble;
extern HBITMAP ImageBubbleCanvas;
extern int BubbleWidth;
extern int BubbleHeight;
extern HBITMAP ImagePhoto;

void LoadImages();
void FreeImages();
void PremultiplyAlpha(HBITMAP bitmap);

// Copies the RCDATA item ResourceName to a temporary file and returns its path
// in a heap buffer of MAX_PATH + 1 bytes that the caller releases with
// delete[] once it has deleted the file. Nothing is reported: the buffer
// comes back even when no file could be written.
char* ExtractResourceToTempFile(const char* Prefix, const char* ResourceName);
