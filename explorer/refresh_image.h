// Recomputes the picture for the current settings into the current render target.
#pragma once

void RefreshImage();
