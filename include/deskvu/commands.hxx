// Command functions: every model change of the framework's tools, each one step of the active
// part's history, with new entities recorded into the current document's part. The brackets
// that make a step are exported too.
#pragma once

#include "deskvu/export.hxx"

#include "setrix/boolean_enums.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/picks.hxx"
#include "solcore/values.hxx"

// These types appear below only as pointers, so naming them is enough here; a caller that looks
// inside one, or converts it to ENTITY*, needs the header that defines it.
class APOINT;
class BODY;
class EDGE;
class FACE;
class TEXT_ENT;
class WCS;
class splgrid;
class splsurf;

// Neither Start function returns anything, so a caller learns of trouble only from the work it
// does between the brackets. Keep the outcome of that work, because the matching End function
// takes it.
DESKVU_API void StartEntityCreation();
DESKVU_API void StartEntityModification();
DESKVU_API void RecordEntity(ENTITY* entity);
DESKVU_API void UpdateEntity(ENTITY* entity);
// The outcome arrives by const reference, so ending a step cannot change the caller's copy, which
// is still there to be returned afterwards.
DESKVU_API void EndEntityCreation(ENTITY* entity, const outcome& result);
DESKVU_API void EndEntityCreation2(ENTITY* entity, const outcome& result);
DESKVU_API void EndEntityModification(ENTITY* entity, const outcome& result);
DESKVU_API void EndEntityModification2(ENTITY* entity, const outcome& result);
// Shows the system's text for the calling thread's last error ("Error", information icon).
DESKVU_API void ShowLastError();

// The Make functions with a single product hand it back through a reference to a typed pointer.
// The argument must be a variable of exactly that type: an ENTITY* variable does not bind to
// WCS*&. Check the outcome before using the pointer.
DESKVU_API outcome MakeWcs(const position& origin, const position& x_point, const position& y_point, WCS*& wcs);
DESKVU_API outcome MakeText(const position& where, const char* text, const char* font, int size, TEXT_ENT*& entity);
DESKVU_API outcome MakePoint(const position& where, APOINT*& point);
DESKVU_API outcome MakeLine(const position& start, const position& end, EDGE*& edge);
// Each end has its own pair of pointers, p1 with c1 and p2 with c2, which keeps a position apart
// from a picked curve. MakeArcTan3curve takes references instead, so there all three curves must
// exist.
DESKVU_API outcome MakeLineTangent(const position* p1, const entity_with_ray* c1, const position* p2,
                                   const entity_with_ray* c2, EDGE*& edge);
// No normal or plane is passed, so the caller cannot choose the arc's plane through this call;
// MakeArcCenterEdge has a normal parameter.
DESKVU_API outcome MakeCircularArc(const position& centre, double radius, double start_angle, double end_angle,
                                   EDGE*& edge);
DESKVU_API outcome Make3ptArc(const position& p1, const position& p2, const position& p3, int full, EDGE*& edge);
DESKVU_API outcome MakeArcCenterEdge(const position& centre, const position& start, const position& end,
                                     const unit_vector* normal, EDGE*& edge);
DESKVU_API outcome MakeArcDiagonal(const position& p1, const position& p2, int full, EDGE*& edge);
DESKVU_API outcome MakeArcTan3curve(const entity_with_ray& c1, const entity_with_ray& c2, const entity_with_ray& c3,
                                    int full, EDGE*& edge);
DESKVU_API outcome MakeEllipse(const position& centre, const position& second, double r1, double r2, double r3,
                               EDGE*& edge);
// The array carries no length, so count must not exceed the number of positions behind points: for
// three positions pass 3.
DESKVU_API outcome MakeSpline(int count, const position* points, const unit_vector* start_dir,
                              const unit_vector* end_dir, EDGE*& edge);
DESKVU_API outcome MakeBezierCurve(const position& p1, const position& p2, const position& p3, const position& p4,
                                   EDGE*& edge);
// The two trim flags are separate, one for each curve, and follow the radius.
DESKVU_API outcome MakeFillet(const entity_with_ray& c1, const entity_with_ray& c2, double radius, int trim1, int trim2,
                              EDGE*& edge);
// The edge pointer is passed by value, so the caller's variable still points to the same edge
// afterwards.
DESKVU_API outcome ModifyLine(EDGE* edge, const position& start, const position& end);
DESKVU_API outcome ModifyEllipse(EDGE* edge, const position& centre, const unit_vector& normal,
                                 const vector& major_axis, double r1, double r2, double r3);
DESKVU_API outcome TrimCurve(const entity_with_ray& curve, const position* at, const entity_with_ray* limit);
DESKVU_API outcome TrimCurveTwoEnds(const entity_with_ray& curve, const position* p1, const entity_with_ray* c1,
                                    const position* p2, const entity_with_ray* c2);
// Cutting the middle out of an open curve leaves two pieces: a line from 0 to 10 cut between 4 and
// 6 leaves 0 to 4 and 6 to 10. One edge pointer cannot name both, hence new_edge.
DESKVU_API outcome TrimCurveMiddle(const entity_with_ray& curve, const position* p1, const entity_with_ray* c1,
                                   const position* p2, const entity_with_ray* c2, EDGE*& new_edge);
DESKVU_API outcome Trim2Curves(const entity_with_ray& c1, const entity_with_ray& c2);
DESKVU_API outcome TrimChain(int count, const entity_with_ray* curves, int closed, ENTITY_LIST& result);
DESKVU_API outcome SplitCurve(EDGE* edge, const position* at, EDGE* other, ENTITY_LIST& pieces);
DESKVU_API outcome MakeBlock(const position& corner1, const position& corner2, BODY*& body);
// The three radii are neighbouring doubles, so a call with two of them swapped still compiles;
// keep to the order major, minor, top.
DESKVU_API outcome MakeCylinderOrCone(const position& bottom, const position& top, double major_radius,
                                      double minor_radius, double top_radius, const position* x_point, BODY*& body);
DESKVU_API outcome MakeSphere(const position& centre, double radius, BODY*& body);
DESKVU_API outcome MakeTorus(const position& centre, double major_radius, double minor_radius, BODY*& body);
// The list is taken by non-const reference, so a const or temporary list cannot be passed.
DESKVU_API outcome BlendEdges(ENTITY_LIST& edges, double radius);
DESKVU_API outcome ChamferEdges(ENTITY_LIST& edges, double distance);
DESKVU_API outcome MakePlanarSlice(BODY* body, const position& root, const unit_vector& normal, BODY*& slice);
DESKVU_API outcome MakePlanarFace(const position& corner, double width, double height, const vector* normal,
                                  FACE*& face);
DESKVU_API outcome MakeCylinderOrConeFace(const position& centre, const vector& normal, double r1, double r2, double r3,
                                          double r4, double r5, const position* x_point, FACE*& face);
DESKVU_API outcome MakeSphericalFace(const position& centre, double r1, double r2, double r3, double r4, double r5,
                                     const vector* normal, FACE*& face);
DESKVU_API outcome MakeToroidalFace(const position& centre, double r1, double r2, double r3, double r4, double r5,
                                    double r6, const vector* normal, FACE*& face);
DESKVU_API outcome MakeSplineFaceCtrlpts(const splsurf* surface, FACE*& face);
DESKVU_API outcome MakeSplineFaceIntrpolated(const splgrid* grid, FACE*& face);
DESKVU_API outcome MakeSplineFaceFit(const splgrid* grid, FACE*& face);
// Both bodies have the same type, so swapping them compiles, yet a subtraction depends on which is
// the tool. No result pointer is handed back.
DESKVU_API outcome DoBoolean(BODY* tool, BODY* blank, BOOL_TYPE type);
DESKVU_API outcome DoBoolean(ENTITY_LIST& bodies, BOOL_TYPE type);
DESKVU_API outcome MakeRectangle(const position& c1, const position& c2, BODY*& body);
// Gives the edges as a list, whereas MakePolylineWire gives one body. Four points span three
// segments when open and four when closed.
DESKVU_API outcome MakePolyline(int count, const position* points, int closed, ENTITY_LIST& edges);
DESKVU_API outcome MakePolylineWire(int count, const position* points, int closed, BODY*& body);
DESKVU_API outcome TransformEntity(ENTITY* entity, const transf& transform);
// One call is one step of history for the whole list; moving five entities through TransformEntity
// takes five steps, and so five undos.
DESKVU_API outcome TransformEntities(ENTITY_LIST& entities, const transf& transform);
