// The rendering and view classes for the round trip: a block with a render attribute, its
// material and texture space, a light, a background, a foreground, an environment map and a
// saved camera.
#include "round_trip_model.hxx"

#include "save_bytes.hxx"
#include "drawix.hxx"
#include "shadix.hxx"

ROUND_TRIP_BUILDER(render_records) {
    round_trip_block b = model.block();
    auto* render = new ATTRIB_RENDER(b.body);
    PdbMaterial material;
    material.colour[0] = third;
    material.colour[1] = minus_zero;
    material.colour[2] = seventeen_digits;
    render->set_material(new RH_MATERIAL(material));
    render->set_texture_space(new RH_TEXTURE_SPACE(PdbTextureSpace{}));
    render->set_sides(2);
    PdbLight light;
    light.type = 1;
    light.location[2] = 10.0;
    model.save(new RH_LIGHT(light));
    PdbBackground background;
    background.colour[2] = 1.0;
    model.save(new RH_BACKGROUND(background));
    PdbForeground fog;
    fog.type = 1;
    fog.start = minus_zero;
    model.save(new RH_FOREGROUND(fog));
    ENTITY_LIST nothing;
    model.save(new RH_ENVIRONMENT_MAP(RH_RNDR_ENV_DESC(nothing, 16, position(minus_zero, third, 0)), 1));
}

ROUND_TRIP_BUILDER(view_records) {
    vorn_camera camera;
    camera.width = 12.5;
    camera.image_scale = seventeen_digits;
    camera.target = position(1, minus_zero, third);
    model.save(new VORN_CAMERA(camera));
}
