// A small furnished floor plan the simulated scanner looks at: four rooms with
// coloured walls and tiled floors, doors between them, windows to a lawn under
// a bright sky. Rays are traced against it to render colour and depth images.
#pragma once

#include "camera_model.h"
#include "depth_effects.h"

#include <string>
#include <vector>

struct SceneHit {
    bool bSurface = false; // false: the ray escapes to the sky (no depth)
    double t = 0;          // ray parameter of the hit: point = origin + t * direction
    Vec3 tRadiance;        // linear light, blue/green/red in x/y/z; about 0..1 indoors, sky brighter
};

class CVirtualScene
{
public:
    struct Opening {
        double s0, s1; // metres along the wall from its start
        double z0, z1; // bottom and top above the floor
    };
    struct Wall {
        double ax, ay, bx, by;
        std::vector<Opening> vOpenings;
    };

    // Furniture: an axis-aligned box standing on the floor.
    struct Box {
        double x0, y0, x1, y1, z1;
    };
    // A mirror: one face of a wall over one room's stretch of it.
    struct Mirror {
        double ax, ay, bx, by; // the stretch, along its wall
        double nx, ny;         // unit normal pointing into the room it faces
    };

    CVirtualScene();
    // Adds tEffects' furniture (kept clear of every pose in vKeepClear and of
    // the doors) and its mirror. False with a reason for an unknown mirror name.
    bool Furnish(const DepthEffects &tEffects, const std::vector<NodePose> &vKeepClear, std::string &strError);
    // The ray's direction need not be unit length; t is in its units.
    SceneHit Trace(const Vec3 &tOrigin, const Vec3 &tDir) const;
    // The room index at a floor point, -1 outside the building.
    int RoomAt(double x, double y) const;
    const std::vector<Wall> &Walls() const { return m_vWalls; }
    const std::vector<Box> &Boxes() const { return m_vBoxes; }
    // Mirror names: "living", "kitchen", "bedroom" or "hall", "-", and
    // "north", "south", "east" or "west".
    static bool MirrorByName(const std::string &strName, Mirror &tMirror);

    static constexpr double CEILING_M = 2.8;

private:
    Vec3 WallRadiance(const Wall &w, double s, double z, const Vec3 &tInside, double dNormalX, double dNormalY) const;
    Vec3 FloorRadiance(double x, double y) const;
    SceneHit TraceFrom(const Vec3 &tOrigin, const Vec3 &tDir, int nBounces) const;
    bool OnMirror(double x, double y, const Vec3 &tOrigin) const;

    std::vector<Wall> m_vWalls;
    std::vector<Box> m_vBoxes;
    std::vector<Mirror> m_vMirrors;
};
