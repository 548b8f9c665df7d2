// Recomputes the picture for the current settings into the current render target.
#pragma once

namespace quorrals {

// The title shows "Quorral [Computing Level]" meanwhile and "Quorral" again afterwards.
void RefreshImage();

// The same, telling whether there was a new picture: false when no buffer could be had for it,
// and the target then keeps the picture it held.
bool TryRefreshImage();

// Lets go of the buffer kept for the next picture.
void ReleasePictureBuffer();

}  // namespace quorrals
