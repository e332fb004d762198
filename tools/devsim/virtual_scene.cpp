/*
 * Holds a fixed 12 m by 8 m plan as wall segments with openings, plus furniture boxes and at most
 * one mirror set by Furnish. TraceFrom finds the nearest wall, box, floor or ceiling hit, colours
 * it with WallRadiance or FloorRadiance, and follows a mirror hit along the reflected ray. Trace
 * then adds distance falloff. RoomAt's room numbers pick the wall, floor and mirror colours and
 * keep furniture inside one room. Each Furnish call replaces the previous furniture and mirror.
 */
#include "virtual_scene.h"

#include <cmath>
#include <limits>

namespace
{

// Blue, green, red as stored by the image writers.
constexpr Vec3 ROOM_WALL[] = {{0.55, 0.74, 0.86}, {0.62, 0.85, 0.66}, {0.88, 0.72, 0.55}, {0.52, 0.60, 0.90}};
// Like ROOM_WALL, indexed by RoomAt's room number; A and B alternate as floor tiles.
constexpr Vec3 ROOM_FLOOR_A[] = {{0.20, 0.36, 0.55}, {0.85, 0.85, 0.85}, {0.55, 0.45, 0.40}, {0.22, 0.32, 0.70}};
constexpr Vec3 ROOM_FLOOR_B[] = {{0.15, 0.28, 0.45}, {0.15, 0.15, 0.15}, {0.45, 0.38, 0.35}, {0.30, 0.45, 0.80}};
constexpr Vec3 FACADE = {0.60, 0.60, 0.62};
constexpr Vec3 CEILING = {0.90, 0.92, 0.92};
constexpr Vec3 FRAME = {0.10, 0.22, 0.35};
constexpr Vec3 SKIRTING = {0.25, 0.25, 0.28};
// The outer walls span this rectangle; RoomAt calls anything outside it the lawn.
constexpr double FOOTPRINT_X = 12.0, FOOTPRINT_Y = 8.0;

Vec3 Scale(const Vec3 &c, double k)
{
    return {c.x * k, c.y * k, c.z * k};
}

double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Pictures hang on the walls every 2.5 m; each gets a colour of its own.
bool PictureAt(double s, double z, Vec3 &tColor)
{
    // s is metres along the wall. Each 2.5 m cell holds a picture from 0.9 to 1.7 m into the cell
    // and 1.2 to 1.8 m high; s = 6.0 is cell 2, 1.0 m in, so at z = 1.5 it shows colour 2.
    double dCell = std::floor(s / 2.5);
    double dIn = s - dCell * 2.5;
    if (dIn < 0.9 || dIn > 1.7 || z < 1.2 || z > 1.8)
        return false;
    // & 7 cycles the eight colours, so cell 10 reuses colour 2.
    int n = static_cast<int>(dCell) & 7;
    static const Vec3 s_vColors[] = {{0.1, 0.1, 0.7}, {0.7, 0.2, 0.1}, {0.1, 0.6, 0.2}, {0.6, 0.1, 0.6},
                                     {0.1, 0.6, 0.7}, {0.7, 0.6, 0.1}, {0.3, 0.3, 0.3}, {0.8, 0.8, 0.8}};
    tColor = s_vColors[n];
    return true;
}

struct Candidate {
    // Infinity means nothing hit yet, so any real hit is nearer and a sky ray is detected with
    // isinf.
    double t = std::numeric_limits<double>::infinity();
    Vec3 tRadiance;
};

} // namespace

CVirtualScene::CVirtualScene()
{
    // Doors run from the floor to 2.1 m and windows from 0.9 to 2.1 m. Furnish finds doors by z0
    // == 0, so a window starting at the floor would be treated as a door.
    const Opening door1{0, 0, 0.0, 2.1};
    auto Door = [&](double s0) { return Opening{s0, s0 + 0.9, door1.z0, door1.z1}; };
    auto Window = [](double s0, double s1) { return Opening{s0, s1, 0.9, 2.1}; };
    // Each wall runs from (ax, ay) to (bx, by), with opening s measured from its start; the north
    // wall's window at 2.0–3.5 spans x 10 down to 8.5.
    m_vWalls = {
        {0, 0, 12, 0, {Window(1.5, 3.0), Door(5.0), Window(8.5, 10.0)}}, // south facade with the front door
        {12, 0, 12, 8, {Window(2.0, 3.5), Window(5.5, 6.5)}},            // east
        {12, 8, 0, 8, {Window(2.0, 3.5), Window(8.0, 9.5)}},             // north
        {0, 8, 0, 0, {Window(4.5, 6.5)}},                                // west
        {7, 0, 7, 5, {Door(1.5)}},                                       // living room | kitchen
        {0, 5, 12, 5, {Door(2.0), Door(8.0)}},                           // living room, kitchen | bedroom, hall
        {5, 5, 5, 8, {Door(1.0)}},                                       // bedroom | hall
    };
}

int CVirtualScene::RoomAt(double x, double y) const
{
    // Room 0 is living (x < 7, y < 5), 1 kitchen, 2 bedroom (x < 5, y ≥ 5), 3 hall. Points on a
    // dividing line go to the room with the larger coordinate, so (7, 2) is the kitchen.
    if (x < 0 || y < 0 || x > FOOTPRINT_X || y > FOOTPRINT_Y)
        return -1;
    if (y < 5)
        return x < 7 ? 0 : 1;
    return x < 5 ? 2 : 3;
}

Vec3 CVirtualScene::WallRadiance(const Wall &w, double s, double z, const Vec3 &tInside, double dNx, double dNy) const
{
    // tInside lies 5 cm off the wall on the ray's side. Each face of an inner wall therefore takes
    // the colour of the room it faces, and outer faces get FACADE.
    int nRoom = RoomAt(tInside.x, tInside.y);
    Vec3 tBase = nRoom < 0 ? FACADE : ROOM_WALL[nRoom];
    Vec3 tPicture;
    bool bBesideOpening = false;
    // Each opening gets a 6 cm frame along both jambs up to its top and along its top edge.
    // Pictures are left out within 1 m of any opening.
    for (const Opening &o : w.vOpenings) {
        bBesideOpening = bBesideOpening || (s > o.s0 - 1.0 && s < o.s1 + 1.0);
        bool bNearEdge = (std::fabs(s - o.s0) < 0.06 || std::fabs(s - o.s1) < 0.06) && z < o.z1 + 0.06;
        if (bNearEdge || (s > o.s0 && s < o.s1 && std::fabs(z - o.z1) < 0.06))
            tBase = FRAME;
    }
    // Skirting and pictures appear only on indoor faces, and skirting overrides a frame below 10
    // cm.
    if (nRoom >= 0 && z < 0.1)
        tBase = SKIRTING;
    else if (nRoom >= 0 && !bBesideOpening && PictureAt(s, z, tPicture))
        tBase = tPicture;
    // Light from the south-west, so that every wall direction has its own shade.
    double dLight = 0.75 + 0.25 * (-0.6 * dNx - 0.8 * dNy);
    // The shade is 0.5 to 1.0 from the normal's dot product with (-0.6, -0.8); normal (0, 1) gives
    // 0.55, (0, -1) gives 0.95.
    return Scale(tBase, dLight);
}

Vec3 CVirtualScene::FloorRadiance(double x, double y) const
{
    int nRoom = RoomAt(x, y);
    if (nRoom < 0) {
        // Outside, the ground is a 1 m green checker; indoors, 0.6 m tiles alternate the room's
        // two floor colours.
        bool bDark = (static_cast<int>(std::floor(x)) + static_cast<int>(std::floor(y))) & 1;
        return bDark ? Vec3{0.12, 0.45, 0.18} : Vec3{0.16, 0.55, 0.24};
    }
    bool bOdd = (static_cast<int>(std::floor(x / 0.6)) + static_cast<int>(std::floor(y / 0.6))) & 1;
    return bOdd ? ROOM_FLOOR_B[nRoom] : ROOM_FLOOR_A[nRoom];
}

SceneHit CVirtualScene::Trace(const Vec3 &o, const Vec3 &d) const
{
    SceneHit tHit = TraceFrom(o, d, 0);
    if (!tHit.bSurface)
        return tHit;
    // Light falls off a little with distance, as from lamps near the scanner.
    double dLen = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // t * dLen is the distance in metres whatever d's length; 5 m gives 1 / 1.2 ≈ 0.83. Sky
    // results return above and keep full brightness.
    tHit.tRadiance = Scale(tHit.tRadiance, 1.0 / (1.0 + 0.04 * tHit.t * dLen));
    return tHit;
}

bool CVirtualScene::OnMirror(double x, double y, const Vec3 &o) const
{
    for (const Mirror &m : m_vMirrors) {
        // u is the point's fraction along the stretch and dOff its distance from the stretch's
        // line. It counts only when the ray's origin is on the normal's side, so a mirrored wall's
        // back face stays plain.
        double ex = m.bx - m.ax, ey = m.by - m.ay, dLen2 = ex * ex + ey * ey;
        double u = ((x - m.ax) * ex + (y - m.ay) * ey) / dLen2;
        double dOff = std::fabs(Cross(ex, ey, x - m.ax, y - m.ay)) / std::sqrt(dLen2);
        bool bFacing = (o.x - m.ax) * m.nx + (o.y - m.ay) * m.ny > 0;
        if (u >= 0 && u <= 1 && dOff < 1e-6 && bFacing)
            return true;
    }
    return false;
}

// Surface hit without the distance falloff; a mirror hit goes on along the
// reflected ray, its length added, as a depth sensor measures it.
SceneHit CVirtualScene::TraceFrom(const Vec3 &o, const Vec3 &d, int nBounces) const
{
    Candidate best;
    bool bMirror = false;
    Vec3 tMirrorNormal;
    for (const Wall &w : m_vWalls) {
        double ex = w.bx - w.ax, ey = w.by - w.ay;
        // 2D ray–segment intersection: t is along the ray and u the fraction along the wall. A
        // near-zero denominator means the ray is parallel to the wall.
        double dDenom = Cross(d.x, d.y, ex, ey);
        if (std::fabs(dDenom) < 1e-12)
            continue;
        double t = Cross(w.ax - o.x, w.ay - o.y, ex, ey) / dDenom;
        double u = Cross(w.ax - o.x, w.ay - o.y, d.x, d.y) / dDenom;
        double z = o.z + t * d.z;
        if (t <= 1e-9 || t >= best.t || u < 0 || u > 1 || z < 0 || z > CEILING_M)
            continue;
        double dLength = std::hypot(ex, ey), s = u * dLength;
        bool bOpen = false;
        // A hit inside an opening is ignored, so the ray goes on to walls behind it or, through a
        // window, to the lawn or sky.
        for (const Opening &op : w.vOpenings)
            bOpen = bOpen || (s > op.s0 && s < op.s1 && z > op.z0 && z < op.z1);
        if (bOpen)
            continue;
        // The side the ray comes from decides the room colour and the normal.
        double dSide = Cross(ex, ey, o.x - w.ax, o.y - w.ay) > 0 ? 1.0 : -1.0;
        double nx = -ey / dLength * dSide, ny = ex / dLength * dSide;
        Vec3 tInside{w.ax + u * ex + nx * 0.05, w.ay + u * ey + ny * 0.05, z};
        best = {t, WallRadiance(w, s, z, tInside, nx, ny)};
        // bMirror follows the nearest wall so far and is cleared by any nearer box, floor or
        // ceiling.
        bMirror = !m_vMirrors.empty() && OnMirror(w.ax + u * ex, w.ay + u * ey, o);
        tMirrorNormal = {nx, ny, 0};
    }
    for (const Box &b : m_vBoxes) {
        // Slabs; the box's faces get a shade of their own by direction.
        double tNear = 1e-9, tFar = best.t;
        int nAxis = -1;
        const double vLo[3] = {b.x0, b.y0, 0}, vHi[3] = {b.x1, b.y1, b.z1};
        const double vO[3] = {o.x, o.y, o.z}, vD[3] = {d.x, d.y, d.z};
        bool bHit = true;
        for (int i = 0; i < 3 && bHit; ++i) {
            if (std::fabs(vD[i]) < 1e-12) {
                // A ray parallel to a slab misses unless its origin lies between that slab's
                // faces.
                bHit = vO[i] >= vLo[i] && vO[i] <= vHi[i];
                continue;
            }
            double t0 = (vLo[i] - vO[i]) / vD[i], t1 = (vHi[i] - vO[i]) / vD[i];
            if (t0 > t1)
                std::swap(t0, t1);
            // nAxis is the slab entered last, i.e. the face hit: 0 x, 1 y, 2 top. It stays -1 when
            // the origin is already inside the box, and that box is skipped.
            if (t0 > tNear)
                tNear = t0, nAxis = i;
            tFar = std::min(tFar, t1);
            bHit = tNear <= tFar;
        }
        if (bHit && nAxis >= 0 && tNear < best.t) {
            static const double s_vShade[3] = {0.8, 0.65, 1.0};
            best = {tNear, Scale(Vec3{0.20, 0.33, 0.50}, s_vShade[nAxis])};
            bMirror = false;
        }
    }
    // The floor plane holds everywhere, lawn included; the ceiling only above the building, so
    // upward rays through a window reach the sky.
    if (d.z < 0) {
        double t = -o.z / d.z;
        if (t < best.t) {
            best = {t, FloorRadiance(o.x + t * d.x, o.y + t * d.y)};
            bMirror = false;
        }
    } else if (d.z > 0) {
        double t = (CEILING_M - o.z) / d.z;
        if (t < best.t && RoomAt(o.x + t * d.x, o.y + t * d.y) >= 0) {
            best = {t, CEILING};
            bMirror = false;
        }
    }
    SceneHit tHit;
    // No hit: sky light above 1, brighter looking up; straight up (dUp = 1) gives (3.6, 2.5, 1.5).
    // bSurface stays false, so there is no depth.
    if (std::isinf(best.t)) {
        double dLen = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        double dUp = dLen > 0 ? d.z / dLen : 0;
        tHit.tRadiance = {2.6 + dUp, 2.0 + 0.5 * dUp, 1.5};
        return tHit;
    }
    // At most two reflections, so a third mirror hit in a row is drawn as a plain wall. Only the
    // horizontal part flips about the normal, so the reflected ray keeps d's length and adding
    // best.t keeps t in d's units. Each bounce dims the light to 90%.
    if (bMirror && nBounces < 2) {
        double k = 2 * (d.x * tMirrorNormal.x + d.y * tMirrorNormal.y);
        Vec3 tReflected{d.x - k * tMirrorNormal.x, d.y - k * tMirrorNormal.y, d.z};
        Vec3 tAt{o.x + best.t * d.x, o.y + best.t * d.y, o.z + best.t * d.z};
        SceneHit tBehind = TraceFrom(tAt, tReflected, nBounces + 1);
        tBehind.t += best.t;
        tBehind.tRadiance = Scale(tBehind.tRadiance, 0.9);
        return tBehind;
    }
    tHit.bSurface = true;
    tHit.t = best.t;
    tHit.tRadiance = best.tRadiance;
    return tHit;
}

bool CVirtualScene::MirrorByName(const std::string &strName, Mirror &m)
{
    struct Room {
        const char *pszName;
        double x0, y0, x1, y1;
    };
    static const Room s_vRooms[] = {
        {"living", 0, 0, 7, 5}, {"kitchen", 7, 0, 12, 5}, {"bedroom", 0, 5, 5, 8}, {"hall", 5, 5, 12, 8}};
    // "living-east" gives the stretch x = 7, y 0..5 with normal (-1, 0), facing into the living
    // room. m is left unchanged on failure.
    size_t nDash = strName.find('-');
    if (nDash == std::string::npos)
        return false;
    const std::string strRoom = strName.substr(0, nDash), strSide = strName.substr(nDash + 1);
    for (const Room &r : s_vRooms) {
        if (strRoom != r.pszName)
            continue;
        if (strSide == "north")
            m = {r.x0, r.y1, r.x1, r.y1, 0, -1};
        else if (strSide == "south")
            m = {r.x0, r.y0, r.x1, r.y0, 0, 1};
        else if (strSide == "east")
            m = {r.x1, r.y0, r.x1, r.y1, -1, 0};
        else if (strSide == "west")
            m = {r.x0, r.y0, r.x0, r.y1, 1, 0};
        else
            return false;
        return true;
    }
    return false;
}

bool CVirtualScene::Furnish(const DepthEffects &e, const std::vector<NodePose> &vKeepClear, std::string &strError)
{
    // Clearing first means a failed call leaves no furniture and no mirror.
    m_vBoxes.clear();
    m_vMirrors.clear();
    if (!e.strMirror.empty()) {
        Mirror m{};
        if (!MirrorByName(e.strMirror, m)) {
            strError = "unknown mirror wall \"" + e.strMirror + "\" (want ROOM-SIDE, e.g. living-east)";
            return false;
        }
        m_vMirrors.push_back(m);
    }
    // Door centres: furniture must leave every passage free.
    std::vector<std::pair<double, double>> vDoors;
    // A door centre is its midpoint as a fraction of the wall; Door(1.5) on the wall (7,0)–(7,5)
    // is centred at (7, 1.95).
    for (const Wall &w : m_vWalls) {
        double dLen = std::hypot(w.bx - w.ax, w.by - w.ay);
        for (const Opening &op : w.vOpenings)
            if (op.z0 == 0) {
                double s = (op.s0 + op.s1) / 2 / dLen;
                vDoors.push_back({w.ax + s * (w.bx - w.ax), w.ay + s * (w.by - w.ay)});
            }
    }
    CSeededRandom r(MixSeed(e.nSeed, 0xC1077E4));
    // The loop stops at nClutter boxes or after 10000 draws, and returns true even with fewer.
    for (int nTries = 0; static_cast<int>(m_vBoxes.size()) < e.nClutter && nTries < 10000; ++nTries) {
        double w = r.Uniform(0.4, 1.2), h = r.Uniform(0.3, 0.8);
        // 0.4–1.2 m by 0.3–0.8 m, 0.4–1.1 m tall, at least 10 cm inside the outer walls.
        Box b{r.Uniform(0.1, FOOTPRINT_X - 0.1 - w), r.Uniform(0.1, FOOTPRINT_Y - 0.1 - h), 0, 0, r.Uniform(0.4, 1.1)};
        b.x1 = b.x0 + w, b.y1 = b.y0 + h;
        auto Near = [&b](double x, double y, double dClear) {
            return x > b.x0 - dClear && x < b.x1 + dClear && y > b.y0 - dClear && y < b.y1 + dClear;
        };
        // Both corners must lie in one room, and no wall may cross the box or run within 5 cm of
        // it.
        bool bFree = RoomAt(b.x0, b.y0) >= 0 && RoomAt(b.x0, b.y0) == RoomAt(b.x1, b.y1);
        for (const Wall &wl : m_vWalls) // not across an inner wall
            bFree = bFree &&
                    !(wl.ax == wl.bx && wl.ax > b.x0 - 0.05 && wl.ax < b.x1 + 0.05 && std::min(wl.ay, wl.by) < b.y1 &&
                      std::max(wl.ay, wl.by) > b.y0) &&
                    !(wl.ay == wl.by && wl.ay > b.y0 - 0.05 && wl.ay < b.y1 + 0.05 && std::min(wl.ax, wl.bx) < b.x1 &&
                      std::max(wl.ax, wl.bx) > b.x0);
        // Clearances: 0.5 m around each pose, 0.8 m around door centres, 0.3 m between boxes.
        for (const NodePose &p : vKeepClear)
            bFree = bFree && !Near(p.x, p.y, 0.5);
        for (const auto &[x, y] : vDoors)
            bFree = bFree && !Near(x, y, 0.8);
        for (const Box &o : m_vBoxes)
            bFree = bFree && !(b.x0 < o.x1 + 0.3 && b.x1 > o.x0 - 0.3 && b.y0 < o.y1 + 0.3 && b.y1 > o.y0 - 0.3);
        if (bFree)
            m_vBoxes.push_back(b);
    }
    return true;
}
