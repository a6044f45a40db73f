// Back ends of the extension and its scene entities: forwarding to the active back end and the
// outcomes of its answers, handles and their records, render attributes and entity transforms.
#include "shadix.hxx"
#include "solcore.hxx"

#include <gtest/gtest.h>

namespace {

// A back end that records what it was asked and answers as told.
class recording_backend : public rbase_callback {
 public:
  // What `render_entities` returns. A test sets it to 0 to play a back end that refuses.
  int answer = 1;
  int rendered = 0;
  // Starts at -1, a value no test passes, so a request that never arrived can be told from one
  // with 0.
  int last_integer = -1;
  int render_entities(const ENTITY_LIST&, int render_integer) override {
    ++rendered;
    last_integer = render_integer;
    // Returning 0 alone does not say what went wrong. The notification before it supplies the
    // error number that the API call then reports.
    if (answer == 0) rh_error_notify(shadix_intrface_errmod.message_code(1), 3, "refused");
    return answer;
  }
  void* create_cube_env(const RH_RNDR_ENV_DESC& description) override {
    // The back end's own address serves as a non-null handle, so there is nothing to free. A
    // resolution of 0 plays the refusal.
    return description.resolution() > 0 ? this : nullptr;
  }
};

// The active back end is the latest one in the list. Adding `first` a second time does not move it
// to the end, so `second` stays active until it is removed and `first` takes over. With the list
// empty, a request fails with an error of its own. Both objects are locals, so they must be off
// the list before the test returns.
TEST(ShadixBackends, RequestsGoToTheLastBackEndAdded) {
  recording_backend first, second;
  add_rbase_cb(&first);
  add_rbase_cb(&second);
  add_rbase_cb(&first);  // already listed: stays where it was
  EXPECT_EQ(rh_active_backend(), &second);
  ENTITY_LIST list;
  EXPECT_TRUE(api_rh_render_entities(list, 3).ok());
  EXPECT_EQ(second.rendered, 1);
  // The integer must arrive unchanged, and the inactive back end must not be asked at all.
  EXPECT_EQ(second.last_integer, 3);
  EXPECT_EQ(first.rendered, 0);
  second.answer = 0;
  EXPECT_EQ(api_rh_render_entities(list, 0).error_number(), shadix_intrface_errmod.message_code(1));
  remove_rbase_cb(&second);
  EXPECT_EQ(rh_active_backend(), &first);
  remove_rbase_cb(&first);
  EXPECT_EQ(rh_active_backend(), nullptr);
  EXPECT_EQ(api_rh_render_entities(list, 0).error_number(), shadix_intrface_errmod.message_code(44));
}

TEST(ShadixBackends, BaseBackEndAnswersNothing) {
  rbase_callback base;
  add_rbase_cb(&base);
  // The 7 is a marker: a request that fails must not write to the caller's variable.
  int mode = 7;
  // The base reports no interface error: the failure is the kernel's generic one.
  EXPECT_EQ(api_rh_get_render_mode(mode).error_number(), kernel_api_errmod.message_code(0));
  EXPECT_EQ(mode, 7);
  remove_rbase_cb(&base);
  EXPECT_EQ(base.display_image(1, 1, nullptr), 0);
}

// Two starts need two stops. The third stop finds the count at zero and answers 0, which also
// requires that earlier tests left no start open.
TEST(ShadixBackends, StartAndStopAreCounted) {
  EXPECT_EQ(initialize_rendering(), 1);
  EXPECT_EQ(initialize_rendering(), 1);
  EXPECT_EQ(terminate_rendering(), 1);
  EXPECT_EQ(terminate_rendering(), 1);
  EXPECT_EQ(terminate_rendering(), 0);
}

TEST(ShadixEntities, HandlesGiveTheirRecords) {
  PdbLight spot;
  spot.type = 4;
  spot.cone_angle = 40.0;
  RH_LIGHT* light = new RH_LIGHT(spot);
  // A light made without a record has no handle, which is a valid state and not an error.
  RH_LIGHT* bare = new RH_LIGHT();
  EXPECT_EQ(bare->check_handle(), 0);
  ASSERT_EQ(light->check_handle(), 1);
  PdbLight read;
  ASSERT_EQ(pi_extract_br_light(light->handle(), read), 1);
  EXPECT_EQ(read.type, 4);
  EXPECT_EQ(read.cone_angle, 40.0);
  PdbBackground background;
  // The extraction checks what kind of record the handle carries, so a light's handle is refused
  // as a background. A null handle is answered with 0 as well.
  EXPECT_EQ(pi_extract_br_background(light->handle(), background), 0);  // not a background
  EXPECT_EQ(pi_extract_br_light(nullptr, read), 0);
  api_del_entity(light);
  api_del_entity(bare);
}

TEST(ShadixEntities, EnvironmentMapTakesItsHandleFromTheActiveBackEnd) {
  ENTITY_LIST list;
  // The map can be made while no back end is listed; it just lacks a handle. It keeps its
  // description, so `evaluate` can ask again once a back end is there.
  RH_ENVIRONMENT_MAP* early = new RH_ENVIRONMENT_MAP(RH_RNDR_ENV_DESC(list, 16, position(0, 0, 0)), 1);
  EXPECT_EQ(early->check_handle(), 0);  // no back end to ask
  recording_backend backend;
  add_rbase_cb(&backend);
  early->evaluate();
  EXPECT_EQ(early->check_handle(), 1);
  // The resolution of 0 makes the back end answer null, so the map exists without a handle even
  // though there was someone to ask.
  RH_ENVIRONMENT_MAP* refused = new RH_ENVIRONMENT_MAP(RH_RNDR_ENV_DESC(list, 0, position(0, 0, 0)), 1);
  EXPECT_EQ(refused->check_handle(), 0);
  // The back end is a local object and has to leave the list before it goes out of scope.
  remove_rbase_cb(&backend);
  api_del_entity(early);
  api_del_entity(refused);
}

TEST(ShadixEntities, RenderAttributeAndBodyTransformAreFound) {
  BODY* body = nullptr;
  RH_MATERIAL* material = new RH_MATERIAL(PdbMaterial{});
  ASSERT_TRUE(api_frame("make", [&] {
                // An empty shell is enough here, since attributes and transforms need no faces.
                body = new BODY(new LUMP(new SHELL()));
                auto* attribute = new ATTRIB_RENDER(body);
                attribute->set_material(material);
                attribute->set_sides(2);
              }).ok());
  const ATTRIB_RENDER* attribute = find_render_attrib(body);
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->material(), material);
  EXPECT_EQ(attribute->sides(), 2);
  EXPECT_EQ(attribute->local_transf(), nullptr);
  // The search looks at the entity it is given and does not climb to the owner: the body has the
  // attribute, its lump does not.
  EXPECT_EQ(find_render_attrib(body->lump()), nullptr);

  transf t;
  // For transforms the owner does count. The shell is asked, but the answer comes from its body,
  // and it is 0 as long as the body has no transform.
  EXPECT_EQ(rh_get_entity_transf(body->lump()->shell(), t), 0);
  ASSERT_TRUE(api_apply_transf(body, transf(matrix::identity(), 1.0, vector(1, 2, 3))).ok());
  ASSERT_EQ(rh_get_entity_transf(body->lump()->shell(), t), 1);
  EXPECT_LT((position(0, 0, 0) * t - position(1, 2, 3)).len(), 1e-12);
  RH_ENTITY_PROPS props;
  props.local_transf = transf(matrix::identity(), 2.0, vector(0, 0, 0));
  props.local_transf_modified = 1;
  transf primitive;
  // The point (1,0,0) is scaled to (2,0,0) and then moved by (1,2,3) to (3,2,3). In the other
  // order it would end at (4,4,6), so the check tells the two apart.
  ASSERT_EQ(rh_calc_primitive_transf(body, props, primitive), 1);
  // Local scaling first, then the body's translation.
  EXPECT_LT((position(1, 0, 0) * primitive - position(3, 2, 3)).len(), 1e-12);
  api_del_entity(body);
  // Deleting the body does not take the material with it, so the material is deleted separately.
  api_del_entity(material);
}

}  // namespace

namespace {

// The attribute gets a material, a side count and a local transform that scales by 2 and shifts by
// 1 in z, with the modified flag set. Both the save test and the rollback test start from this
// state.
ATTRIB_RENDER* render_attribute_with(ENTITY* owner, RH_MATERIAL* material, int sides) {
  ATTRIB_RENDER* attribute = nullptr;
  EXPECT_TRUE(api_frame("attach", [&] {
                attribute = new ATTRIB_RENDER(owner);
                attribute->set_material(material);
                attribute->set_sides(sides);
                const transf local(matrix::identity(), 2.0, vector(0, 0, 1));
                attribute->set_local_transf(&local, 1);
              }).ok());
  return attribute;
}

TEST(ShadixEntities, RenderAttributesAndMaterialsSurviveSaveAndRestore) {
  for (const bool text_mode : {true, false}) {
    BODY* body = nullptr;
    PdbMaterial record;
    // The numbers 0.25 and 12 are exact in binary, as is the scale of 2, so the restored values
    // can be compared with ==.
    record.colour[1] = 0.25;
    record.specular_exponent = 12.0;
    RH_MATERIAL* material = new RH_MATERIAL(record);
    ASSERT_TRUE(api_frame("make", [&] { body = new BODY(new LUMP(new SHELL())); }).ok());
    render_attribute_with(body, material, 2);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ENTITY_LIST saved;
    // Just the body is listed. The attribute and its material have to be saved because they can be
    // reached from it.
    saved.add(body);
    ASSERT_TRUE(api_save_entity_list(file, text_mode, saved).ok());
    // The same stream is read back, and C requires a repositioning call between writing and
    // reading.
    std::rewind(file);
    ENTITY_LIST restored;
    const outcome read = api_restore_entity_list(file, text_mode, restored);
    // The file is closed before the outcome is asserted, so a failed restore does not leave it
    // open.
    std::fclose(file);
    ASSERT_TRUE(read.ok()) << read.error_ident() << " " << read.detail();
    ASSERT_EQ(restored.iteration_count(), 1);
    const ATTRIB_RENDER* attribute = find_render_attrib(restored[0]);
    ASSERT_NE(attribute, nullptr) << "text mode " << text_mode;
    EXPECT_EQ(attribute->sides(), 2);
    ASSERT_NE(attribute->material(), nullptr);
    EXPECT_NE(attribute->material(), material);  // the restored copy
    PdbMaterial back;
    ASSERT_EQ(pi_extract_br_material(attribute->material()->handle(), back), 1);
    EXPECT_EQ(back.colour[1], 0.25);
    EXPECT_EQ(back.specular_exponent, 12.0);
    ASSERT_NE(attribute->local_transf(), nullptr);
    EXPECT_EQ(attribute->local_transf()->scaling(), 2.0);
    EXPECT_EQ(attribute->local_transf_modified(), 1);
    // The pointer is taken while the attribute still exists, because the next line deletes the
    // restored body along with it.
    RH_MATERIAL* restored_material = attribute->material();
    api_del_entity(restored[0]);
    api_del_entity(restored_material);
    api_del_entity(body);
    api_del_entity(material);
  }
}

TEST(ShadixEntities, FailedOperationLeavesTheRenderAttributeAsItWas) {
  BODY* body = nullptr;
  RH_MATERIAL* first = new RH_MATERIAL(PdbMaterial{});
  RH_MATERIAL* second = new RH_MATERIAL(PdbMaterial{});
  ASSERT_TRUE(api_frame("make", [&] { body = new BODY(new LUMP(new SHELL())); }).ok());
  ATTRIB_RENDER* attribute = render_attribute_with(body, first, 1);
  // The error is raised after both changes were made, so the frame has something to undo. It
  // catches the error and returns it as the outcome.
  const outcome failed = api_frame("change", [&] {
    attribute->set_material(second);
    attribute->set_sides(2);
    sys_error(shadix_intrface_errmod.message_code(46));
  });
  EXPECT_EQ(failed.error_number(), shadix_intrface_errmod.message_code(46));
  // The attribute must be the same object, not a replacement, with its first material and a side
  // count of 1 instead of 2.
  EXPECT_EQ(find_render_attrib(body), attribute);
  EXPECT_EQ(attribute->material(), first);
  EXPECT_EQ(attribute->sides(), 1);
  api_del_entity(body);
  api_del_entity(first);
  api_del_entity(second);
}

}  // namespace
