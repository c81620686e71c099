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

// Picture coordinates (y from the top) of the bubble picture: the four trail
// circles, the smallest and lowest first, then the text rectangle.
extern const RECT BubbleRects[5];

void LoadImages();
void FreeImages();
void PremultiplyAlpha(HBITMAP bitmap);

// Redraws every pixel of ImageBubbleCanvas from ImageBubble for one growth
// step: 0 nothing, 1 to 4 the first trail circles, 5 the whole bubble with
// the text (its "@" mark left out) wrapped and centred in the text rectangle,
// in the love texts' dark red when Red is set, else in dark blue.
void RenderBubble(int Step, const char* Text, bool Red);

// Copies the RCDATA item ResourceName to a temporary file and returns its path
// in a heap buffer of MAX_PATH + 1 bytes that the caller releases with
// delete[] once it has deleted the file. Nothing is reported: the buffer
// comes back even when no file could be written.
char* ExtractResourceToTempFile(const char* Prefix, const char* ResourceName);
