// The kinds of a vertex blend: how it meets the edge blends round its vertex.
#pragma once

enum bl_v_property {
    bl_v_unset = 0,
    bl_v_bi_blend = 1,
    bl_v_cusp = 2,
    bl_v_blend = 3,
    bl_v_cap = 4,
    bl_v_roll_on = 5,
    bl_v_runout = 6,
};
