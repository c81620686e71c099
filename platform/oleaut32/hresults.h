// Failure codes of the picture loader that the card's header does not name.
// The CTL_E_ ones are the automation runtime's file and picture errors.
#pragma once

#include "win32.h"

namespace belvo::oleaut32 {

inline constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000EL);       // E_OUTOFMEMORY
inline constexpr HRESULT kTypeMismatch = static_cast<HRESULT>(0x80020005L);      // DISP_E_TYPEMISMATCH
inline constexpr HRESULT kBadFileName = static_cast<HRESULT>(0x800A0034L);       // CTL_E_BADFILENAME
inline constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x800A0035L);      // CTL_E_FILENOTFOUND
inline constexpr HRESULT kDeviceIoError = static_cast<HRESULT>(0x800A0039L);     // CTL_E_DEVICEIOERROR
inline constexpr HRESULT kPermissionDenied = static_cast<HRESULT>(0x800A0046L);  // CTL_E_PERMISSIONDENIED
inline constexpr HRESULT kPathAccessError = static_cast<HRESULT>(0x800A004BL);   // CTL_E_PATHFILEACCESSERROR

}  // namespace belvo::oleaut32
