// Start-up: the runtime, the global objects, the exit routine, the toolkit and the start-up window.
#include <cstdint>
#include <vector>

#include "assets/assets.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/window.h"
#include "viewer/texts.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

// DEFAULT_ICON's 48 x 48 image as the window wants it: one ARGB value a pixel.
std::vector<std::uint32_t> IconArgb() {
  const assets::IconPixels icon = assets::DefaultIconPixels();
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(icon.width) *
                                  static_cast<std::size_t>(icon.height));
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint8_t* p = &icon.rgba[i * 4];
    argb[i] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
              (std::uint32_t{p[1]} << 8) | p[2];
  }
  return argb;
}

}  // namespace

void StartProgram() {
  rt::StartRuntime();
  BuildGlobals();
  rt::RegisterExitRoutine(FreeGlobals);
  tk::Initialize(*g.contextMenu);

  rt::WindowTemplate startup;
  startup.title = texts::kWindowTitle;
  startup.width = 450;
  startup.height = 450;
  startup.escCloses = true;
  startup.icon48 = IconArgb();
  startup.onCreate = BuildMainWindow;
  startup.onDestroy = OnStartupWindowDestroyed;
  rt::CreateStartupWindow(startup);
}

int ProgramInit() {
  StartProgram();
  rt::RunMessageLoop();
  return 0;
}

}  // namespace viewer
