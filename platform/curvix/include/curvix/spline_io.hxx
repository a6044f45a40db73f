// Save and restore of splines through a stream of integers and reals supplied by the caller
// (the kernel adapts its save files to it). Layout: docs/geometry.md, "Splines".
#pragma once

#include "curvix/export.hxx"

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"

class CURVIX_API bs_writer {
public:
    virtual ~bs_writer() = default;
    virtual void write_int(int value) = 0;
    virtual void write_real(double value) = 0;
};

// A reader may throw on missing data; the layer itself checks every count and value it reads
// and returns null for anything that does not make a valid spline.
class CURVIX_API bs_reader {
public:
    virtual ~bs_reader() = default;
    virtual int read_int() = 0;
    virtual double read_real() = 0;
};

CURVIX_API void bs3_curve_save(bs3_curve bs, bs_writer& out);
CURVIX_API bs3_curve bs3_curve_restore(bs_reader& in);
CURVIX_API void bs2_curve_save(bs2_curve bs, bs_writer& out);
CURVIX_API bs2_curve bs2_curve_restore(bs_reader& in);
CURVIX_API void bs3_surface_save(bs3_surface bs, bs_writer& out);
CURVIX_API bs3_surface bs3_surface_restore(bs_reader& in);
