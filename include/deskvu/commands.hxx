// Command functions: every model change of the framework's tools, each one step of the active
// part's history, with new entities recorded into the current document's part. The brackets
// that make a step are exported too.
#pragma once

#include "setrix/boolean_enums.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/picks.hxx"
#include "solcore/values.hxx"

class APOINT;
class BODY;
class EDGE;
class FACE;
class TEXT_ENT;
class WCS;
class splgrid;
class splsurf;

void StartEntityCreation();
void StartEntityModification();
void RecordEntity(ENTITY* entity);
void UpdateEntity(ENTITY* entity);
void EndEntityCreation(ENTITY* entity, const outcome& result);
void EndEntityCreation2(ENTITY* entity, const outcome& result);
void EndEntityModification(ENTITY* entity, const outcome& result);
void EndEntityModification2(ENTITY* entity, const outcome& result);
// Shows the system's text for the calling thread's last error ("Error", information icon).
void ShowLastError();

outcome MakeWcs(const position& origin, const position& x_point, const position& y_point, WCS*& wcs);
outcome MakeText(const position& where, const char* text, const char* font, int size, TEXT_ENT*& entity);
outcome MakePoint(const position& where, APOINT*& point);
outcome MakeLine(const position& start, const position& end, EDGE*& edge);
outcome MakeLineTangent(const position* p1, const entity_with_ray* c1, const position* p2, const entity_with_ray* c2,
                        EDGE*& edge);
outcome MakeCircularArc(const position& centre, double radius, double start_angle, double end_angle, EDGE*& edge);
outcome Make3ptArc(const position& p1, const position& p2, const position& p3, int full, EDGE*& edge);
outcome MakeArcCenterEdge(const position& centre, const position& start, const position& end, const unit_vector* normal,
                          EDGE*& edge);
outcome MakeArcDiagonal(const position& p1, const position& p2, int full, EDGE*& edge);
outcome MakeArcTan3curve(const entity_with_ray& c1, const entity_with_ray& c2, const entity_with_ray& c3, int full,
                         EDGE*& edge);
outcome MakeEllipse(const position& centre, const position& second, double r1, double r2, double r3, EDGE*& edge);
outcome MakeSpline(int count, const position* points, const unit_vector* start_dir, const unit_vector* end_dir,
                   EDGE*& edge);
outcome MakeBezierCurve(const position& p1, const position& p2, const position& p3, const position& p4, EDGE*& edge);
outcome MakeFillet(const entity_with_ray& c1, const entity_with_ray& c2, double radius, int trim1, int trim2,
                   EDGE*& edge);
outcome ModifyLine(EDGE* edge, const position& start, const position& end);
outcome ModifyEllipse(EDGE* edge, const position& centre, const unit_vector& normal, const vector& major_axis,
                      double r1, double r2, double r3);
outcome TrimCurve(const entity_with_ray& curve, const position* at, const entity_with_ray* limit);
outcome TrimCurveTwoEnds(const entity_with_ray& curve, const position* p1, const entity_with_ray* c1,
                         const position* p2, const entity_with_ray* c2);
outcome TrimCurveMiddle(const entity_with_ray& curve, const position* p1, const entity_with_ray* c1, const position* p2,
                        const entity_with_ray* c2, EDGE*& new_edge);
outcome Trim2Curves(const entity_with_ray& c1, const entity_with_ray& c2);
outcome TrimChain(int count, const entity_with_ray* curves, int closed, ENTITY_LIST& result);
outcome SplitCurve(EDGE* edge, const position* at, EDGE* other, ENTITY_LIST& pieces);
outcome MakeBlock(const position& corner1, const position& corner2, BODY*& body);
outcome MakeCylinderOrCone(const position& bottom, const position& top, double major_radius, double minor_radius,
                           double top_radius, const position* x_point, BODY*& body);
outcome MakeSphere(const position& centre, double radius, BODY*& body);
outcome MakeTorus(const position& centre, double major_radius, double minor_radius, BODY*& body);
outcome BlendEdges(ENTITY_LIST& edges, double radius);
outcome ChamferEdges(ENTITY_LIST& edges, double distance);
outcome MakePlanarSlice(BODY* body, const position& root, const unit_vector& normal, BODY*& slice);
outcome MakePlanarFace(const position& corner, double width, double height, const vector* normal, FACE*& face);
outcome MakeCylinderOrConeFace(const position& centre, const vector& normal, double r1, double r2, double r3, double r4,
                               double r5, const position* x_point, FACE*& face);
outcome MakeSphericalFace(const position& centre, double r1, double r2, double r3, double r4, double r5,
                          const vector* normal, FACE*& face);
outcome MakeToroidalFace(const position& centre, double r1, double r2, double r3, double r4, double r5, double r6,
                         const vector* normal, FACE*& face);
outcome MakeSplineFaceCtrlpts(const splsurf* surface, FACE*& face);
outcome MakeSplineFaceIntrpolated(const splgrid* grid, FACE*& face);
outcome MakeSplineFaceFit(const splgrid* grid, FACE*& face);
outcome DoBoolean(BODY* tool, BODY* blank, BOOL_TYPE type);
outcome DoBoolean(ENTITY_LIST& bodies, BOOL_TYPE type);
outcome MakeRectangle(const position& c1, const position& c2, BODY*& body);
outcome MakePolyline(int count, const position* points, int closed, ENTITY_LIST& edges);
outcome MakePolylineWire(int count, const position* points, int closed, BODY*& body);
outcome TransformEntity(ENTITY* entity, const transf& transform);
outcome TransformEntities(ENTITY_LIST& entities, const transf& transform);
