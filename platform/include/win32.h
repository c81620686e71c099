// The one header the card includes for the platform.
//
// On Windows it is the system's own headers. Everywhere else it declares our
// Win32 layer: the same names, values and calling shapes, with handles and
// WPARAM/LPARAM/LRESULT wide enough for a 64-bit process. Only what the card
// calls is declared; the layer implements exactly that.
#pragma once

#if defined(_WIN32)

#include <windows.h>
#include <mmsystem.h>
#include <ole2.h>
#include <olectl.h>

#else  // our layer

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK

// ---- Base types -----------------------------------------------------------
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Fixed at 32 bits because long is 64 bits wide on most 64-bit Unix systems, which would change
// the layout of records such as BITMAPINFOHEADER.
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int INT;
typedef char CHAR;
typedef uint16_t ATOM;
typedef DWORD COLORREF;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
// Message parameters are as wide as a pointer, so an address can travel through them without being
// cut.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed, so a code with its top bit set is negative and failure can be tested as less than zero.
typedef LONG HRESULT;
typedef uint32_t ULONG;
typedef int16_t SHORT;
// wchar_t has 32 bits on most Unix systems, so L"..." literals do not fit this type there; u"..."
// literals do.
typedef char16_t WCHAR;  // UTF-16, as on Windows
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

// Handles are opaque pointers: the layer hands out numbers, never addresses
// the card could write through.
typedef void* HANDLE;
// Each handle becomes a pointer to its own incomplete struct, so passing an HDC where an HBITMAP
// is wanted fails to compile.
#define BELVO_DECLARE_HANDLE(name) \
  struct name##__;                 \
  typedef struct name##__* name
BELVO_DECLARE_HANDLE(HWND);
BELVO_DECLARE_HANDLE(HINSTANCE);
BELVO_DECLARE_HANDLE(HICON);
BELVO_DECLARE_HANDLE(HBRUSH);
BELVO_DECLARE_HANDLE(HMENU);
BELVO_DECLARE_HANDLE(HDC);
BELVO_DECLARE_HANDLE(HBITMAP);
BELVO_DECLARE_HANDLE(HFONT);
BELVO_DECLARE_HANDLE(HRSRC);
#undef BELVO_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// Being void*, it takes an HBITMAP or HFONT without a cast; the way back needs a static_cast, as
// in CreateFontA.
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;

// Stores a 16-bit number in the pointer itself: 10 becomes the address 10. Such a name must not be
// read as a string, so test it with IS_INTRESOURCE first.
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))
// A null pointer also passes this test, as number 0.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
// For 0x00120034 LOWORD gives 0x34 and HIWORD gives 0x12. Both are unsigned, so a negative
// coordinate has to be cast to SHORT to get its sign back.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The halves are joined as a DWORD, so the result is not sign-extended in 64 bits: MAKELPARAM(-1,
// -1) is 0xFFFFFFFF, not -1.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)(((WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))
// Red is the lowest byte: RGB(1, 2, 3) is 0x00030201. RGBQUAD has the opposite order in memory, so
// the two cannot be copied into each other bytewise.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))

// ---- Records ----------------------------------------------------------------
struct RECT {
  LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

// On Windows the lParam of WM_CREATE points to this record, and lpCreateParams carries the last
// argument of CreateWindowExA. Note that cy precedes cx and y precedes x.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// Left incomplete, as is OVERLAPPED: callers can pass a pointer, in practice null, but cannot
// build one.
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// In a 64-bit process the pointer at the end moves to offset 24 and the record takes 32 bytes, so
// pass sizeof(BITMAP) to GetObjectA rather than a fixed number.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, padding included. Step through rows by this and not by the
  // width: a DIB row of five 8-bit pixels takes 8 bytes.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

#pragma pack(push, 2)
// The fields add up to 40 bytes without gaps. The packing does not change that size but lowers the
// alignment to 2, so a header may lie at an address that is not a multiple of 4.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // Positive when the bottom row is stored first, negative when the top row is.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#pragma pack(pop)
// Blue comes first, which is also the byte order of a pixel in a 32-bit DIB.
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
// bmiColors is the start of a longer table. sizeof gives 44, while a header with 256 colours needs
// 40 + 256 * 4 = 1064 bytes, so allocate for the real count.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  // Multiplies the whole source; 255 leaves it unchanged. With AC_SRC_ALPHA the source's colours
  // are expected to be premultiplied by their own alpha.
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};

// ---- Values -----------------------------------------------------------------
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
// On Windows CreateMutexA still returns a usable handle when the name is taken, so this code from
// GetLastError is what tells the two cases apart.
#define ERROR_ALREADY_EXISTS 183
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_INVALID_INDEX 1413
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814

// All bits set, not null: a file handle tested against nullptr alone would let a failure through.
// The cast to LONG_PTR widens -1 before it becomes a pointer.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define GENERIC_WRITE 0x40000000u
#define CREATE_ALWAYS 2
#define FILE_ATTRIBUTE_NORMAL 0x80

#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

#define WS_POPUP 0x80000000u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_LAYERED 0x00080000u

#define SW_HIDE 0
#define SW_SHOW 5

// Numbers from here up are free for a program's own messages; those below belong to the system.
#define WM_USER 0x0400
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_WININICHANGE 0x001A
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_TIMER 0x0113
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONUP 0x0205

// Negative because indices from 0 up address the extra bytes a window class asks for in
// cbWndExtra.
#define GWLP_USERDATA (-21)

// The SWP flags switch arguments off: with SWP_NOSIZE the width and height given to SetWindowPos
// are ignored.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004

#define SPI_SETWORKAREA 0x002F
#define SPI_GETWORKAREA 0x0030

#define IMAGE_BITMAP 0
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define IDC_ARROW MAKEINTRESOURCEA(32512)

#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define SRCCOPY 0x00CC0020u
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01
#define ULW_ALPHA 0x00000002

#define TRANSPARENT 1
#define OPAQUE 2
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define FW_THIN 100
#define FW_NORMAL 400
// Font::File compares the character set with this value; a match restricts the search to faces
// with the Russian alphabet where there is one.
#define RUSSIAN_CHARSET 204
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FF_SCRIPT 0x40
#define DT_CENTER 0x00000001
#define DT_WORDBREAK 0x00000010
#define DT_CALCRECT 0x00000400

// Sounds.
#define SND_ASYNC 0x0001
#define SND_NOSTOP 0x0010
// Two bits, 0x40000 and 0x4, so a test has to compare the masked value with the whole constant.
#define SND_RESOURCE 0x00040004

// Code pages.
#define CP_ACP 0

// COM and OLE automation, as far as the picture loader needs them.
#define S_OK ((HRESULT)0)
// The cast matters where long has 64 bits: there 0x80004002L is positive, and as an HRESULT it
// becomes negative.
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define CTL_E_INVALIDPICTURE ((HRESULT)0x800A01E1L)
#define STDMETHODCALLTYPE

// The fields fill 16 bytes with no padding, so two ids can be compared with memcmp.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef const IID& REFIID;

typedef WCHAR OLECHAR;
// Comes from SysAllocString and goes back through SysFreeString, not through free or delete.
typedef OLECHAR* BSTR;
typedef uint16_t VARTYPE;
#define VT_EMPTY 0
#define VT_BSTR 8
// vt says which union member holds the value, so set it together with the member. The four WORDs
// place the union at offset 8, aligned for a pointer.
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    BSTR bstrVal;
    LONG lVal;
    void* byref;
  };
};
#define V_VT(v) ((v)->vt)
#define V_BSTR(v) ((v)->bstrVal)

// Callers reach these methods by their position in the virtual table, so their order has to stay.
// A successful QueryInterface adds a reference that the caller must Release.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  // Protected, so deleting through an interface pointer does not compile; not virtual, so it adds
  // no slot to the table.
  ~IUnknown() = default;  // objects go with their last Release
};
// Only IUnknown's slots of IDispatch are ever called here.
struct IDispatch : IUnknown {
 protected:
  ~IDispatch() = default;
};
typedef IDispatch* LPDISPATCH;

// Only 32 bits wide, so a handle must be narrowed to pass through it. The GDI table's numbers
// start at 0x10000 and grow by 4, so they fit while they stay below 2^32.
typedef UINT OLE_HANDLE;
typedef LONG OLE_XPOS_HIMETRIC;
typedef LONG OLE_YPOS_HIMETRIC;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;
typedef const RECT* LPCRECT;

// A picture: its size in HIMETRIC units (0.01 mm) and drawing into a DC.
// The slots the card calls, in their order after IUnknown's.
struct IPicture : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  // The destination is in the context's units, the source in HIMETRIC. On Windows the source's y
  // axis points up, so an upright picture is drawn with y_source set to its height and cy_source
  // to minus its height.
  virtual HRESULT STDMETHODCALLTYPE Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC x_source,
                                           OLE_YPOS_HIMETRIC y_source, OLE_XSIZE_HIMETRIC cx_source,
                                           OLE_YSIZE_HIMETRIC cy_source, LPCRECT bounds) = 0;

 protected:
  ~IPicture() = default;
};

// MCI: the multimedia command interface of winmm.
typedef UINT MCIDEVICEID;
typedef DWORD MCIERROR;
// Passed to mciSendCommandA as an address cast to DWORD_PTR. Opening fills in wDeviceID, which
// later commands are sent to.
struct MCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPCSTR lpstrDeviceType;
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
};
struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  // Read when the command's flags include MCI_FROM, as dwTo is with MCI_TO.
  DWORD dwFrom;
  DWORD dwTo;
};
struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
};
#define MM_MCINOTIFY 0x03B9
#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_NOTIFY 0x00000001
#define MCI_WAIT 0x00000002
#define MCI_FROM 0x00000004
#define MCI_TO 0x00000008
#define MCI_OPEN_SHAREABLE 0x00000100
#define MCI_OPEN_ELEMENT 0x00000200
#define MCI_OPEN_ALIAS 0x00000400
#define MCI_OPEN_ELEMENT_ID 0x00000800
// With this flag lpstrDeviceType carries a number, such as MCI_DEVTYPE_SEQUENCER, instead of a
// string.
#define MCI_OPEN_TYPE_ID 0x00001000
#define MCI_OPEN_TYPE 0x00002000
// The wParam of MM_MCINOTIFY holds one of these four results.
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008
#define MCI_DEVTYPE_SEQUENCER 523
// MCI errors start above this, so MCIERR_FILE_NOT_FOUND is 275; 0 means success.
#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_EXTENSION_NOT_FOUND (MCIERR_BASE + 25)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)
#define MCIERR_SEQ_NOMIDIPRESENT (MCIERR_BASE + 87)

// ---- Functions ----------------------------------------------------------------
extern "C" {

// The card's entry point; our process start-up calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

// kernel32
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD code);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC info);
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC info);
BOOL WINAPI FreeResource(HGLOBAL data);
DWORD WINAPI GetTempPathA(DWORD length, LPSTR buffer);
UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR result);
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes, DWORD disposition,
                          DWORD flags, HANDLE template_file);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI DeleteFileA(LPCSTR name);
// number * numerator / denominator with a 64-bit product, rounded to the
// nearest integer (halves away from zero); -1 when the denominator is 0 or
// the result does not fit. Defined here rather than in kernel32's library so
// that a caller's loop can inline it: the card premultiplies every pixel of
// its pictures with it, by the constant 255.
inline int WINAPI MulDiv(int number, int numerator, int denominator) {
  // -1 is also a genuine result, as for 1 * -1 / 1, so a caller that must notice failure has to
  // check its arguments.
  if (denominator == 0) return -1;
  // Two 32-bit factors give at most 2^62 in magnitude, so neither the product nor its negation
  // overflows.
  int64_t product = static_cast<int64_t>(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
  // Widened before it is negated, since the most negative int has no positive counterpart in 32
  // bits.
  uint64_t divisor = denominator < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(denominator))
                                     : static_cast<uint64_t>(denominator);
  // Adding half the divisor rounds the magnitude: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4
  // once the sign is back. For 128 * 128 / 255 it is (16384 + 127) / 255 = 64.
  uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (quotient > static_cast<uint64_t>(INT32_MAX)) return -1;
  int64_t result = static_cast<int64_t>(quotient);
  return static_cast<int>(negative ? -result : result);
}
// wide_length counts characters, not bytes. On Windows a wide_length of 0 asks for the length
// needed, and a length of -1 means the text ends at its null, which is then counted too.
int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wide_length);

// user32
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* window_class);
HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                            int height, HWND owner, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI DestroyWindow(HWND window);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Returns 0 for WM_QUIT, which ends the message loop. On Windows an error gives -1, which is also
// true as a BOOL, so loops test for greater than 0.
BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
BOOL WINAPI TranslateMessage(const MSG* message);
LRESULT WINAPI DispatchMessageA(const MSG* message);
void WINAPI PostQuitMessage(int exit_code);
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC procedure);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
// The value is pointer-wide, so a window can carry the address of its own state under
// GWLP_USERDATA.
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
BOOL WINAPI SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI SystemParametersInfoA(UINT action, UINT uparam, PVOID pvparam, UINT winini);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
HDC WINAPI GetDC(HWND window);
// Pairs with GetDC; a context from CreateCompatibleDC goes to DeleteDC instead.
int WINAPI ReleaseDC(HWND window, HDC dc);
BOOL WINAPI UpdateLayeredWindow(HWND window, HDC screen_dc, POINT* destination, SIZE* size, HDC source_dc,
                                POINT* source, COLORREF key, BLENDFUNCTION* blend, DWORD flags);
// The right column and the bottom row lie outside the rectangle. Defined here
// rather than in user32's library so that a caller's loop can inline it: the
// card tests every pixel of the bubble against its rectangles.
inline BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  // With left 10 and right 20, x = 10 is inside and x = 20 is not, so touching rectangles share no
  // point and an empty one contains none.
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);

// gdi32
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer);
HDC WINAPI CreateCompatibleDC(HDC dc);
// Returns the object selected before. Keep it and select it back before deleting yours, because
// DeleteObject refuses an object that a context holds.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
// Contexts have to end here, since DeleteObject returns FALSE for them.
BOOL WINAPI DeleteDC(HDC dc);
BOOL WINAPI DeleteObject(HGDIOBJ object);
BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                   DWORD rop);
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision, DWORD clip_precision,
                         DWORD quality, DWORD pitch_and_family, LPCSTR face);
int WINAPI SetBkMode(HDC dc, int mode);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
int WINAPI GetDeviceCaps(HDC dc, int index);

// winmm
MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR parameters);
BOOL WINAPI PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

// oleaut32
extern const IID IID_IPicture;
BSTR WINAPI SysAllocString(const OLECHAR* text);
void WINAPI SysFreeString(BSTR text);
void WINAPI VariantInit(VARIANT* variant);
// The picture comes back as an IDispatch; ask it for IID_IPicture to draw it, and Release both
// pointers.
HRESULT WINAPI OleLoadPictureFile(VARIANT file_name, LPDISPATCH* picture);

}  // extern "C"

#endif  // our layer
