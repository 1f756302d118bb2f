// The reference host: the host's services for real over in-memory images (their pixel work is
// the pixel services' library, pixel_services/), and the driving of an effect module loaded at
// run time.
//
//     namespace refhost = afterglaze::refhost;
//     namespace pixels = afterglaze::pixels;
//     refhost::HostServices host;
//     refhost::Effect effect("Afterglaze.so", host);         // registration, global and
//                                                             // parameter setup
//     refhost::EffectInstance trails(effect);                // sequence setup
//     trails.SetChoice("Transfer", "Screen");
//     trails.SetSlider("Accumulation", 0.5);
//     pixels::Image frame(64, 48, pixels::PixelDepth::Bits8);
//     pixels::Image output(64, 48, pixels::PixelDepth::Bits8);
//     for (A_long n = 0; n < 10; ++n) {
//         refhost::DrawMovingPattern(frame, n);  // or the footage of frame n
//         trails.Render(frame, output, n * trails.timeline().timeStep);
//     }
//     // trails and effect send their set-down commands as they go out of scope.
#pragma once

#include "pixel_services/image.h"
#include "reference_host/effect.h"
#include "reference_host/effect_instance.h"
#include "reference_host/effect_module.h"
#include "reference_host/host_error.h"
#include "reference_host/host_services.h"
#include "reference_host/moving_pattern.h"
#include "reference_host/pipl_decoder.h"
