// Owning handles for the drawing libraries' objects: each is given back when its handle goes.
#pragma once

#include <memory>

// The window headers come before GLib's: GLib defines TRUE and FALSE as macros, which would
// break their constants.
#include <cairo.h>
#include <glib-object.h>
#include "platform/win/win.h"

namespace tk::render {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct ObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextPtr = std::unique_ptr<cairo_t, ContextRelease>;
// A GLib object such as a PangoLayout.
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectRelease>;

}  // namespace tk::render
