// Rendering contexts: what draws a set of entities into a set of views. The display-list
// context keeps, per entity, the polylines that show it: its edges sampled within half a pixel
// of the finest view, and the silhouettes of its curved faces as its first view sees them.
#pragma once

#include "drawix/export.hxx"

#include <map>
#include <vector>

#include "drawix/display.hxx"

class view3d;

// The type of a rendering context, with its name.
class DRAWIX_API rendering_context_type {
  public:
    explicit rendering_context_type(const char* name) : name_(name) {}
    const char* name() const { return name_; }

  private:
    const char* name_;
};

class DRAWIX_API rendering_context {
  public:
    rendering_context();
    virtual ~rendering_context();
    rendering_context(const rendering_context&) = delete;
    rendering_context& operator=(const rendering_context&) = delete;

    virtual const rendering_context_type& type() const = 0;
    bool is_a(const rendering_context_type& t) const { return &type() == &t; }
    const char* type_name() const { return type().name(); }

    // Entities: `flag` 1 draws at once.
    virtual void add(ENTITY* entity, int flag);
    virtual void remove(ENTITY* entity);
    virtual void update(ENTITY* entity);
    virtual void roll(ENTITY* entity);
    bool holds(const ENTITY* entity) const { return entities_.lookup(entity) >= 0; }
    const ENTITY_LIST& entities() const { return entities_; }

    // Views drawn by this context.
    void add_view(view3d* view);
    void remove_view(view3d* view);
    bool find_view(const view3d* view) const;
    const std::vector<view3d*>& views() const { return views_; }

    // Draws one entity, or every entity held, into a view through the view's driver: edges
    // in the default colour, highlighted entities in the highlight colour.
    virtual void display_in_view(ENTITY* entity, view3d* view, int flag);
    void draw_view(view3d* view);
    // Drawing into a bitmap (for printing and metafiles) rather than straight to the device:
    // levels are counted, so that nested requests balance.
    void render_to_bitmap(int on);
    int rendering_to_bitmap() const { return bitmap_level_; }

    // The chain of contexts of a document.
    rendering_context* next() const { return next_; }
    void set_next(rendering_context* next) { next_ = next; }

    void forget(const ENTITY* entity);

  protected:
    ENTITY_LIST entities_;
    std::vector<view3d*> views_;

  private:
    rendering_context* next_ = nullptr;
    int bitmap_level_ = 0;
};

// Draws into a view what every live rendering context that shows it holds.
DRAWIX_API void draw_view_contents(view3d* view);

extern DRAWIX_API const rendering_context_type Display_List_Context_Type;

class DRAWIX_API display_list_context : public rendering_context {
  public:
    const rendering_context_type& type() const override { return Display_List_Context_Type; }
    void add(ENTITY* entity, int flag) override;
    void remove(ENTITY* entity) override;
    void update(ENTITY* entity) override;
    void roll(ENTITY* entity) override;
    // The polylines that show the entity (empty when it is not held).
    const std::vector<position_array>& display_list(const ENTITY* entity) const;
    // How many of the polylines (the first ones) are edges; the rest are silhouettes.
    std::size_t edge_polyline_count(const ENTITY* entity) const;
    void display_in_view(ENTITY* entity, view3d* view, int flag) override;

  private:
    void build(ENTITY* entity);
    std::map<long, std::vector<position_array>> lists_; // by entity serial number
    std::map<long, std::size_t> edge_counts_;
};

// The display lists of an entity: each edge sampled so that chords stay within `tolerance`
// of the curve (at least 2 points per edge).
DRAWIX_API std::vector<position_array> sample_entity_edges(ENTITY* entity, double tolerance);
// The silhouettes of the entity's curved faces seen along `view_direction` (from the viewer
// into the scene): each silhouette curve of a face's surface (the intersectors' make_sil),
// sampled within `tolerance` and cut to the stretches that lie in the face.
DRAWIX_API std::vector<position_array> sample_entity_silhouettes(ENTITY* entity, const unit_vector& view_direction,
                                                                 double tolerance);
