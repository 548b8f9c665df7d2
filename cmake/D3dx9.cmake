# The shader viewer compiles its shader with D3DX 9 (d3dx9.h, d3dx9 import library), which no
# Windows SDK of today ships. mingw-w64 brings its own; Visual Studio builds take it from the legacy
# DirectX SDK (June 2010), whose installer sets DXSDK_DIR, and leave the viewer out without it.
# QUORRALS_BUILD_VIEWER says whether the viewer and its tests are built; the target quorrals_d3dx9
# carries the library and, for MSVC, the SDK's include folder.
set(QUORRALS_BUILD_VIEWER ${WIN32})
if(WIN32 AND MSVC)
  set(QUORRALS_DXSDK_DIR "$ENV{DXSDK_DIR}" CACHE PATH "The DirectX SDK (June 2010), for D3DX 9")
  find_path(QUORRALS_D3DX9_INCLUDE_DIR d3dx9.h HINTS "${QUORRALS_DXSDK_DIR}/Include" NO_DEFAULT_PATH)
  find_library(QUORRALS_D3DX9_LIBRARY d3dx9 HINTS "${QUORRALS_DXSDK_DIR}/Lib/x64" NO_DEFAULT_PATH)
  if(QUORRALS_D3DX9_INCLUDE_DIR AND QUORRALS_D3DX9_LIBRARY)
    add_library(quorrals_d3dx9 INTERFACE)
    # After the Windows SDK's folders, so that its newer d3d9.h is the one used.
    target_include_directories(quorrals_d3dx9 SYSTEM AFTER INTERFACE ${QUORRALS_D3DX9_INCLUDE_DIR})
    target_link_libraries(quorrals_d3dx9 INTERFACE ${QUORRALS_D3DX9_LIBRARY})
  else()
    message(WARNING "D3DX 9 not found (QUORRALS_DXSDK_DIR='${QUORRALS_DXSDK_DIR}'): the shader viewer "
                    "QuorralsPixelShader and its tests are left out. Install the DirectX SDK (June 2010), "
                    "which sets DXSDK_DIR, or pass -DQUORRALS_DXSDK_DIR=<its folder>; the explorer and "
                    "quorrals-render are built either way.")
    set(QUORRALS_BUILD_VIEWER OFF)
  endif()
elseif(WIN32)
  add_library(quorrals_d3dx9 INTERFACE)
  target_link_libraries(quorrals_d3dx9 INTERFACE d3dx9)
endif()
