// A raw DNG developed by LibRaw as a plain viewer would, but without the viewer's look: demosaiced,
// the file's own white balance, no brightening and a linear tone curve, so that a mosaic of 8-bit
// pictures widened to 12 bits comes back as those pictures. The colours stay the camera's, or go
// through the file's colour matrix into sRGB.
#pragma once

#include <string>

#include <libraw/libraw.h>
#include <opencv2/core.hpp>

namespace vel_testing {

// 8-bit RGB; empty when LibRaw cannot read or develop the file.
inline cv::Mat DevelopedDng(const std::string& path, bool throughColourMatrix = false) {
    LibRaw raw;
    if (raw.open_file(path.c_str()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS) return {};
    libraw_output_params_t& params = raw.imgdata.params;
    params.output_bps = 8;
    params.gamm[0] = 1.0;
    params.gamm[1] = 1.0;
    params.no_auto_bright = 1;
    params.output_color = throughColourMatrix ? 1 : 0;
    params.use_camera_wb = 1;
    if (raw.dcraw_process() != LIBRAW_SUCCESS) return {};
    int error = 0;
    libraw_processed_image_t* image = raw.dcraw_make_mem_image(&error);
    if (!image) return {};
    cv::Mat rgb;
    if (image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3 && image->bits == 8)
        rgb = cv::Mat(image->height, image->width, CV_8UC3, image->data).clone();
    LibRaw::dcraw_clear_mem(image);
    return rgb;
}

}  // namespace vel_testing
