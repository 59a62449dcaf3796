#pragma once

// A 3D rendering context can be created (on an offscreen surface).
bool ProbeOpenGL();
