/*
 * Builds a Voronoi diagram by Fortune's sweep, moving towards higher y. Sweep merges the sorted
 * sites with queued circle events; both change the beach line, a linked list of half-edges between
 * two sentinels, and give edges their end points. An edge with its ends settled is clipped and
 * handed to its two sites as sides sorted by angle, and after the sweep the clipper's fill step
 * closes cells along the box. Everything lives in one VoronoiContext whose parts point at each
 * other; the diagram owns it, so pointers handed out last until the diagram is freed or generated
 * again.
 */
#include "layer/effects/voronoi_generator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace zent::morrow::voronoi {
namespace {

// Marks an edge end that is not found yet. Being finite, it can be tested with plain equality.
constexpr float kUnknown = -FLT_MAX;
constexpr float kFullTurn = 6.2831855f;
constexpr double kParallelLimit = 1e-10;
// A cell whose border needs more sides than this is left open rather than walked forever.
constexpr int kMaxGapSides = 64;

// The values double as indices into an edge's pos and sites pairs, so they have to stay 0 and 1.
enum Direction : int32_t { kLeft = 0, kRight = 1 };

// A beach-line element; queued as a circle event while queuePosition is above 0.
struct HalfEdge {
    VoronoiEdge* edge = nullptr;  // null for the two sentinels
    HalfEdge* left = nullptr;
    HalfEdge* right = nullptr;
    // Where this half-edge meets its right neighbour; meaningful while it is queued.
    VoronoiPoint vertex;
    // Sweep height at which that meeting takes effect, the queue's first key.
    float y = 0.0f;
    int32_t direction = kLeft;
    int32_t queuePosition = 0;
};

bool IsKnown(VoronoiPoint p) { return !(p.x == kUnknown && p.y == kUnknown); }

// The tolerance is absolute. Neighbouring floats of size 1 and above are at least FLT_EPSILON
// apart, so there it amounts to exact equality.
bool NearlyEqual(VoronoiPoint a, VoronoiPoint b) {
    return std::fabs(a.x - b.x) < FLT_EPSILON && std::fabs(a.y - b.y) < FLT_EPSILON;
}

// The sweep order: by y, then by x. Equal points are not lower either way round, as std::sort
// requires.
bool IsLower(VoronoiPoint a, VoronoiPoint b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

float Distance(VoronoiPoint a, VoronoiPoint b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Direction from the site to the middle of the side, brought from atan2's range to 0 up to a full
// turn. A middle straight below the site gives -1.5708, which becomes 4.7124.
float SideAngle(const VoronoiSite& site, const VoronoiGraphEdge& side) {
    const float mx = (side.pos[0].x + side.pos[1].x) * 0.5f;
    const float my = (side.pos[0].y + side.pos[1].y) * 0.5f;
    const float dy = my - site.p.y;
    float angle = std::atan2(dy, mx - site.p.x);
    if (dy < 0.0f) angle += kFullTurn;
    return angle;
}

// Circle events, lowest priority first; ties go to the smaller vertex x. Slot 0 stays empty.
class EventQueue {
public:
    void Reset(std::size_t capacity) {
        // The empty slot 0 puts the children of position i at 2i and 2i + 1, and lets
        // queuePosition 0 mean not queued.
        items_.assign(1, nullptr);
        items_.reserve(capacity + 1);
    }
    bool Empty() const { return items_.size() <= 1; }
    HalfEdge* Top() const { return items_[1]; }

    // The item must not be queued already, or its old slot would remain with a position that no
    // longer matches.
    void Push(HalfEdge* item) {
        items_.push_back(item);
        item->queuePosition = static_cast<int32_t>(items_.size() - 1);
        SiftUp(item->queuePosition);
    }

    HalfEdge* Pop() {
        HalfEdge* top = items_[1];
        Remove(top);
        return top;
    }

    // Works from the position stored in the item, without a search, and does nothing for one that
    // is not queued. The item's y and vertex must still be those it was queued with, because they
    // are compared below.
    void Remove(HalfEdge* item) {
        const std::size_t position = static_cast<std::size_t>(item->queuePosition);
        if (position == 0) return;
        item->queuePosition = 0;
        HalfEdge* last = items_.back();
        items_.pop_back();
        // The item sat in the last slot, so no hole is left to fill.
        if (position == items_.size()) return;
        Place(last, position);
        // The last item fills the hole but may come from another branch. If it precedes the
        // removed item it also precedes everything below the hole and can only rise; otherwise it
        // can only sink.
        if (Before(last, item)) {
            SiftUp(position);
        } else {
            SiftDown(position);
        }
    }

private:
    static bool Before(const HalfEdge* a, const HalfEdge* b) {
        return a->y < b->y || (a->y == b->y && a->vertex.x < b->vertex.x);
    }
    void Place(HalfEdge* item, std::size_t position) {
        items_[position] = item;
        item->queuePosition = static_cast<int32_t>(position);
    }
    // Moves parents down into the gap and sets the item once at the end; each Place also updates
    // the stored position that Remove depends on.
    void SiftUp(std::size_t position) {
        HalfEdge* item = items_[position];
        while (position > 1 && Before(item, items_[position / 2])) {
            Place(items_[position / 2], position);
            position /= 2;
        }
        Place(item, position);
    }
    void SiftDown(std::size_t position) {
        HalfEdge* item = items_[position];
        const std::size_t count = items_.size();
        for (;;) {
            std::size_t child = position * 2;
            if (child >= count) break;
            // Takes the earlier of the two children, so that the one moved up does not come after
            // its sibling.
            if (child + 1 < count && Before(items_[child + 1], items_[child])) ++child;
            if (!Before(items_[child], item)) break;
            Place(items_[child], position);
            position = child;
        }
        Place(item, position);
    }

    std::vector<HalfEdge*> items_{nullptr};
};

}  // namespace

// Everything one diagram owns. The pools are deques so that objects never move.
struct VoronoiContext {
    // Edges and sides point into this vector, so it must not be resized once the sweep begins;
    // ChooseBox does its trimming before that.
    std::vector<VoronoiSite> sites;
    std::deque<VoronoiEdge> edgePool;
    std::deque<VoronoiGraphEdge> sidePool;
    std::deque<HalfEdge> halfEdgePool;
    // Half-edges that left the beach line, reused before the pool grows.
    std::vector<HalfEdge*> freeHalfEdges;
    VoronoiEdge* edges = nullptr;  // newest first
    HalfEdge* beachStart = nullptr;
    HalfEdge* beachEnd = nullptr;
    // Where the next search of the beach line starts, as events tend to fall near each other.
    HalfEdge* lastInserted = nullptr;
    EventQueue queue;
    // The lowest site. It owns the stretch right of the left sentinel, which has no edge to name a
    // site.
    VoronoiSite* bottomSite = nullptr;
    std::size_t nextSite = 0;
    VoronoiClipper clipper;
    VoronoiRect rect;

    // Each new edge goes to the front of the list that VoronoiGetEdges walks, border edges
    // included.
    VoronoiEdge* NewEdge() {
        VoronoiEdge& edge = edgePool.emplace_back();
        edge.pos[0] = edge.pos[1] = {kUnknown, kUnknown};
        edge.next = edges;
        edges = &edge;
        return &edge;
    }
    VoronoiGraphEdge* NewSide() { return &sidePool.emplace_back(); }

    HalfEdge* NewHalfEdge(VoronoiEdge* edge, int32_t direction) {
        HalfEdge* half;
        if (freeHalfEdges.empty()) {
            half = &halfEdgePool.emplace_back();
        } else {
            // A recycled half-edge is reset to defaults, since leftover links or a leftover queue
            // position would mislead the list and the queue.
            half = freeHalfEdges.back();
            freeHalfEdges.pop_back();
            *half = HalfEdge{};
        }
        half->edge = edge;
        half->direction = direction;
        return half;
    }
};

namespace {

// The perpendicular bisector of two sites, s1 the lower one.
VoronoiEdge* BisectorEdge(VoronoiContext& context, VoronoiSite* s1, VoronoiSite* s2) {
    // The line is a * x + b * y = c. Dividing by the larger difference makes one factor exactly 1,
    // which later code tests by equality. Sites (0,0) and (4,2) give c = 4 * 2 + 2 * 1 = 10, then
    // a = 1, b = 0.5, c = 2.5, and the midpoint (2,1) satisfies it. Equal sites would divide by
    // zero; DropNearDuplicates has removed them.
    VoronoiEdge* edge = context.NewEdge();
    edge->sites[0] = s1;
    edge->sites[1] = s2;
    const float dx = s2->p.x - s1->p.x;
    const float dy = s2->p.y - s1->p.y;
    const float c = dx * (s1->p.x + dx * 0.5f) + dy * (s1->p.y + dy * 0.5f);
    if (dx * dx > dy * dy) {
        edge->a = 1.0f;
        edge->b = dy / dx;
        edge->c = c / dx;
    } else {
        edge->b = 1.0f;
        edge->a = dx / dy;
        edge->c = c / dy;
    }
    return edge;
}

void InsertAfter(HalfEdge* at, HalfEdge* added) {
    added->left = at;
    added->right = at->right;
    // The old right neighbour is relinked before at->right is overwritten, as it is reached
    // through that pointer. So at must not be the right sentinel.
    at->right->left = added;
    at->right = added;
}

void Unlink(HalfEdge* half) {
    half->left->right = half->right;
    half->right->left = half->left;
    half->left = half->right = nullptr;
}

// Only for half-edges with an edge; RightSite also accepts a sentinel and returns null for it.
VoronoiSite* LeftSite(const HalfEdge* half) { return half->edge->sites[half->direction]; }
VoronoiSite* RightSite(const HalfEdge* half) {
    return half->edge != nullptr ? half->edge->sites[1 - half->direction] : nullptr;
}

// Finds where two half-edges meet, or returns false if they do not. A sentinel meets nothing, nor
// do two edges with the same upper site.
bool Intersect(const HalfEdge* h1, const HalfEdge* h2, VoronoiPoint& out) {
    const VoronoiEdge* e1 = h1->edge;
    const VoronoiEdge* e2 = h2->edge;
    if (e1 == nullptr || e2 == nullptr || e1->sites[1] == e2->sites[1]) return false;
    const float d = e1->a * e2->b - e1->b * e2->a;
    if (-kParallelLimit < d && d < kParallelLimit) return false;
    // Cramer's rule: the lines x = 2 and y = 3 give d = 1 and the point (2,3).
    out.x = (e1->c * e2->b - e2->c * e1->b) / d;
    out.y = (e1->a * e2->c - e2->a * e1->c) / d;
    // The lines cross, but each half-edge is only one half of its line. The half whose upper site
    // is lower decides: a right half needs the point at or right of that site, a left half needs
    // it left.
    const bool firstLower = IsLower(e1->sites[1]->p, e2->sites[1]->p);
    const HalfEdge* half = firstLower ? h1 : h2;
    const VoronoiEdge* edge = firstLower ? e1 : e2;
    const bool right = out.x >= edge->sites[1]->p.x;
    return !((right && half->direction == kLeft) || (!right && half->direction == kRight));
}

// Fortune's test whether p lies right of the half-edge's arc boundary.
bool IsRightOf(const HalfEdge* half, VoronoiPoint p) {
    const VoronoiEdge* e = half->edge;
    const VoronoiSite* top = e->sites[1];
    const bool rightOfSite = p.x > top->p.x;
    // Quick answers: a point right of the upper site is right of the left half, and one not right
    // of it is not right of the right half.
    if (rightOfSite && half->direction == kLeft) return true;
    if (!rightOfSite && half->direction == kRight) return false;
    bool above;
    if (e->a == 1.0f) {
        const float dyp = p.y - top->p.y;
        const float dxp = p.x - top->p.x;
        // Two cheap comparisons settle many points; only the others need the parabola formula
        // below.
        bool settled;
        if ((!rightOfSite && e->b < 0.0f) || (rightOfSite && e->b >= 0.0f)) {
            above = dyp >= e->b * dxp;
            settled = above;
        } else {
            above = p.x + p.y * e->b > e->c;
            if (e->b < 0.0f) above = !above;
            settled = !above;
        }
        if (!settled) {
            const float dxs = top->p.x - e->sites[0]->p.x;
            above = e->b * (dxp * dxp - dyp * dyp) < dxs * dyp * (1.0f + 2.0f * dxp / dxs + e->b * e->b);
            if (e->b < 0.0f) above = !above;
        }
    } else {
        // Compares the distance from p to the line straight below or above it with the distance
        // from there to the upper site. For sites (0,0) and (0,4) the line is y = 2; p = (3,6)
        // gives 16 > 9 + 4, so p is not yet right of the right half, whose boundary is then near x
        // = 3.46.
        const float yl = e->c - e->a * p.x;
        const float t1 = p.y - yl;
        const float t2 = p.x - top->p.x;
        const float t3 = yl - top->p.y;
        above = t1 * t1 > t2 * t2 + t3 * t3;
    }
    return half->direction == kLeft ? above : !above;
}

// Returns the half-edge just left of p. That may be the left sentinel but not the right one, so
// the result has a right neighbour. Any starting point gives a valid walk; a near one makes it
// short.
HalfEdge* BeachLineFind(VoronoiContext& context, VoronoiPoint p) {
    HalfEdge* half = context.lastInserted;
    if (half == nullptr) {
        half = (context.rect.max.x - context.rect.min.x) / 2 > p.x ? context.beachStart : context.beachEnd;
    }
    if (half == context.beachStart || (half != context.beachEnd && IsRightOf(half, p))) {
        do {
            half = half->right;
        } while (half != context.beachEnd && IsRightOf(half, p));
        // The walk stopped at the first half-edge that p is not right of, so the answer is the one
        // before it.
        return half->left;
    }
    do {
        half = half->left;
    } while (half != context.beachStart && !IsRightOf(half, p));
    return half;
}

bool SameSide(const VoronoiGraphEdge& a, const VoronoiGraphEdge& b) {
    return std::fabs(a.angle - b.angle) < FLT_EPSILON && NearlyEqual(a.pos[0], b.pos[0]) &&
           NearlyEqual(a.pos[1], b.pos[1]);
}

// Keeps the site's sides sorted by angle and free of doubles.
void InsertSide(VoronoiSite& site, VoronoiGraphEdge* side) {
    VoronoiGraphEdge* before = nullptr;
    if (site.edges != nullptr && site.edges->angle < side->angle) {
        before = site.edges;
        while (before->next != nullptr && before->next->angle < side->angle) before = before->next;
    }
    // The same side is already in place; the new one is left unlinked in the pool.
    if (before != nullptr && SameSide(*before, *side)) return;
    VoronoiGraphEdge* after = before != nullptr ? before->next : site.edges;
    // A matching side further on is replaced: the new one takes over its link.
    if (after != nullptr && SameSide(*after, *side)) after = after->next;
    side->next = after;
    if (before != nullptr) {
        before->next = side;
    } else {
        site.edges = side;
    }
}

// Clips the edge in place and gives each of its two sites a side. When the clipper reports that
// nothing is left, no sides are made.
void FinishEdge(VoronoiContext& context, VoronoiEdge* edge) {
    if (context.clipper.clip != nullptr && !context.clipper.clip(context.clipper, *edge)) return;
    const VoronoiPoint origin = edge->sites[0]->p;
    // Positive when the edge runs counter-clockwise around its first site. The second site lies
    // across the line and needs the reverse. Around (0,0), ends (1,-1) and (1,1) give 2, so that
    // site keeps the order and its neighbour gets it swapped.
    const float cross = (edge->pos[0].x - origin.x) * (edge->pos[1].y - origin.y) -
                        (edge->pos[0].y - origin.y) * (edge->pos[1].x - origin.x);
    const int flip = cross > 0.0f ? 0 : 1;
    for (int i = 0; i < 2; ++i) {
        VoronoiSite* site = edge->sites[i];
        VoronoiGraphEdge* side = context.NewSide();
        side->edge = edge;
        side->neighbor = edge->sites[1 - i];
        side->pos[flip] = edge->pos[i];
        side->pos[1 - flip] = edge->pos[1 - i];
        side->angle = SideAngle(*site, *side);
        InsertSide(*site, side);
    }
}

// The edge is finished when its second end arrives; those still lacking one are left for the end
// of Sweep.
void SetEnd(VoronoiContext& context, VoronoiEdge* edge, VoronoiPoint p, int32_t direction) {
    edge->pos[direction] = p;
    if (IsKnown(edge->pos[1 - direction])) FinishEdge(context, edge);
}

void QueueCircle(VoronoiContext& context, HalfEdge* half, VoronoiPoint vertex, VoronoiPoint site) {
    half->vertex = vertex;
    // Top of the circle around the vertex through the site: vertex (3,4) and site (0,0) give 4 + 5
    // = 9. The half-edge must be out of the queue here, because this overwrites its sort key.
    half->y = vertex.y + Distance(site, vertex);
    context.queue.Push(half);
}

// Splits the arc that the new site falls on: two halves of one new edge go in between left and
// right, and the new site's arc lies between them.
void SiteEvent(VoronoiContext& context, VoronoiSite* site) {
    HalfEdge* left = BeachLineFind(context, site->p);
    HalfEdge* right = left->right;
    VoronoiSite* bottom = RightSite(left);
    if (bottom == nullptr) bottom = context.bottomSite;
    // Sites arrive in sweep order, so the site already on the beach line is the lower one, as
    // BisectorEdge expects.
    VoronoiEdge* edge = BisectorEdge(context, bottom, site);
    HalfEdge* h1 = context.NewHalfEdge(edge, kLeft);
    HalfEdge* h2 = context.NewHalfEdge(edge, kRight);
    InsertAfter(left, h1);
    InsertAfter(h1, h2);
    context.lastInserted = right;
    VoronoiPoint p;
    if (Intersect(left, h1, p)) {
        // Left may be queued for its meeting with its former neighbour; h1 now stands between
        // them. It has to leave the queue before QueueCircle changes its key.
        context.queue.Remove(left);
        QueueCircle(context, left, p, site->p);
    }
    if (Intersect(h2, right, p)) QueueCircle(context, h2, p, site->p);
}

// The half-edge must be out of the queue first, since its memory will be handed out again.
void Release(VoronoiContext& context, HalfEdge* half) {
    Unlink(half);
    context.freeHalfEdges.push_back(half);
}

// The arc between two neighbouring half-edges shrinks to nothing at their vertex. Both edges end
// there, and one new half-edge between the two outer arcs takes their place.
void CircleEvent(VoronoiContext& context) {
    HalfEdge* left = context.queue.Pop();
    HalfEdge* leftLeft = left->left;
    HalfEdge* right = left->right;
    HalfEdge* rightRight = right->right;
    // The sites and neighbours are read now, because Release clears the links.
    VoronoiSite* bottom = LeftSite(left);
    VoronoiSite* top = RightSite(right);
    const VoronoiPoint v = left->vertex;
    SetEnd(context, left->edge, v, left->direction);
    SetEnd(context, right->edge, v, right->direction);
    // Has to move off left and right, either of which may be the current search start, before they
    // are released.
    context.lastInserted = rightRight;
    context.queue.Remove(right);
    Release(context, left);
    Release(context, right);

    int32_t direction = kLeft;
    // BisectorEdge wants the lower site first; swapping the sites turns the edge around, so the
    // half-edge takes the other direction.
    if (bottom->p.y > top->p.y) {
        std::swap(bottom, top);
        direction = kRight;
    }
    VoronoiEdge* edge = BisectorEdge(context, bottom, top);
    HalfEdge* half = context.NewHalfEdge(edge, direction);
    InsertAfter(leftLeft, half);
    // The new edge begins at v, so the end opposite its growing direction is known at once.
    SetEnd(context, edge, v, 1 - direction);
    VoronoiPoint p;
    if (Intersect(leftLeft, half, p)) {
        context.queue.Remove(leftLeft);
        QueueCircle(context, leftLeft, p, bottom->p);
    }
    if (Intersect(half, rightRight, p)) QueueCircle(context, half, p, bottom->p);
}

// Takes whichever comes first, the next site or the lowest circle event, until both run out. The
// first site creates no edge; it only becomes bottomSite.
void Sweep(VoronoiContext& context) {
    const std::size_t count = context.sites.size();
    if (count == 0) return;
    context.bottomSite = &context.sites[0];
    context.nextSite = 1;
    for (;;) {
        const HalfEdge* top = context.queue.Empty() ? nullptr : context.queue.Top();
        VoronoiSite* site = context.nextSite < count ? &context.sites[context.nextSite] : nullptr;
        // On an equal y the smaller x goes first, and on a full tie the circle event does.
        if (site != nullptr &&
            (top == nullptr || site->p.y < top->y || (site->p.y == top->y && site->p.x < top->vertex.x))) {
            SiteEvent(context, site);
            ++context.nextSite;
        } else if (top != nullptr) {
            CircleEvent(context);
        } else {
            break;
        }
    }
    // Edges still on the beach line run on without end, and the clipper cuts them at the box. An
    // edge with both halves here, such as the only one between two sites, comes by twice;
    // InsertSide is what drops the repeat.
    for (HalfEdge* half = context.beachStart->right; half != context.beachEnd; half = half->right) {
        FinishEdge(context, half->edge);
    }
}

// Starts inside out, so the first point added sets both corners.
struct Bounds {
    VoronoiPoint min{FLT_MAX, FLT_MAX};
    VoronoiPoint max{-FLT_MAX, -FLT_MAX};

    void Add(VoronoiPoint p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
};

// Needs sorted sites, since only neighbours are compared. Writing never overtakes reading, so slot
// i - 1 still holds its original site when it is compared.
Bounds DropNearDuplicates(std::vector<VoronoiSite>& sites) {
    Bounds bounds;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (i > 0 && NearlyEqual(sites[i].p, sites[i - 1].p)) continue;
        sites[kept++] = sites[i];
        bounds.Add(sites[i].p);
    }
    sites.resize(kept);
    return bounds;
}

// Drops sites outside the box and keeps the sweep order of the rest.
Bounds KeepInsideBox(std::vector<VoronoiSite>& sites, const VoronoiClipper& clipper) {
    Bounds bounds;
    std::size_t kept = 0;
    for (const VoronoiSite& site : sites) {
        if (!clipper.test(clipper, site.p)) continue;
        sites[kept++] = site;
        bounds.Add(site.p);
    }
    sites.resize(kept);
    return bounds;
}

VoronoiClipper BoxClipper() {
    VoronoiClipper clipper;
    clipper.test = VoronoiBoxTestPoint;
    clipper.clip = VoronoiBoxClipEdge;
    clipper.fill = VoronoiBoxFillGaps;
    return clipper;
}

// Settles the sites and the box before the sweep. A clipper without a point test keeps its own
// limits and loses no sites here.
void ChooseBox(VoronoiContext& context, const VoronoiRect* rect) {
    VoronoiClipper& clipper = context.clipper;
    Bounds bounds = DropNearDuplicates(context.sites);
    if (clipper.test != nullptr) {
        clipper.min = rect != nullptr ? rect->min : bounds.min;
        clipper.max = rect != nullptr ? rect->max : bounds.max;
        bounds = KeepInsideBox(context.sites, clipper);
        // Without a given box there is a margin of 10 around whole-number bounds: coordinates from
        // 2.5 to 7.2 give -8 to 18.
        if (rect == nullptr) {
            bounds.min = {std::floor(bounds.min.x) - 10.0f, std::floor(bounds.min.y) - 10.0f};
            bounds.max = {std::ceil(bounds.max.x) + 10.0f, std::ceil(bounds.max.y) + 10.0f};
            clipper.min = bounds.min;
            clipper.max = bounds.max;
        }
    }
    context.rect = rect != nullptr ? *rect : VoronoiRect{bounds.min, bounds.max};
}

// Links a side at a given place in the list, not by its angle, so the caller is responsible for
// the order. A null after puts it first.
void AddBorderSide(VoronoiContext& context, VoronoiSite& site, VoronoiGraphEdge* after, VoronoiPoint from,
                   VoronoiPoint to) {
    VoronoiEdge* edge = context.NewEdge();
    edge->sites[0] = &site;
    edge->pos[0] = from;
    edge->pos[1] = to;
    VoronoiGraphEdge* side = context.NewSide();
    side->edge = edge;
    side->pos[0] = from;
    side->pos[1] = to;
    side->angle = SideAngle(site, *side);
    if (after == nullptr) {
        side->next = site.edges;
        site.edges = side;
    } else {
        side->next = after->next;
        after->next = side;
    }
}

// One bit per border: 1 and 2 for the low and high x, 4 and 8 for the low and high y. In a box
// from 0 to 10 the corner (10,0) gives 6. Exact comparison works because the clipper stores the
// box's own values in the coordinates it holds at a border.
int BorderFlags(VoronoiPoint p, const VoronoiClipper& box) {
    int flags = p.x == box.min.x ? 1 : (p.x == box.max.x ? 2 : 0);
    flags += p.y == box.min.y ? 4 : (p.y == box.max.y ? 8 : 0);
    return flags;
}

// The next corner counter-clockwise from a point on the box border.
VoronoiPoint NextCorner(int flags, const VoronoiClipper& box) {
    // A corner shares its case with the border that the walk follows next: 5, the low corner, goes
    // along low y to high x just as 4 does.
    switch (flags) {
        case 9:
        case 1: return box.min;
        case 10:
        case 8: return {box.min.x, box.max.y};
        case 5:
        case 4: return {box.max.x, box.min.y};
        case 6:
        case 2: return box.max;
        default: return {kUnknown, kUnknown};
    }
}

// A lone side gets a second one to the corner its end point leads to.
void CloseLoneSide(VoronoiContext& context, const VoronoiClipper& box, VoronoiSite& site) {
    VoronoiGraphEdge* side = site.edges;
    const VoronoiPoint q = side->pos[1];
    VoronoiPoint corner;
    // The strict comparisons send an end that is itself a corner along the next border: in a box
    // from 0 to 10, (10,0) fails the first three tests and leads to (10,10).
    if (q.x < box.max.x && q.y == box.min.y) {
        corner = {box.max.x, box.min.y};
    } else if (q.x > box.min.x && q.y == box.max.y) {
        corner = {box.min.x, box.max.y};
    } else if (q.y > box.min.y && q.x == box.min.x) {
        corner = box.min;
    } else if (q.y < box.max.y && q.x == box.max.x) {
        corner = box.max;
    } else {
        return;
    }
    AddBorderSide(context, site, side, q, corner);
}

}  // namespace

// Defaulted below the full definition of VoronoiContext, which destroying the owned context needs.
VoronoiDiagram::VoronoiDiagram() = default;
VoronoiDiagram::~VoronoiDiagram() = default;
VoronoiDiagram::VoronoiDiagram(VoronoiDiagram&&) noexcept = default;
VoronoiDiagram& VoronoiDiagram::operator=(VoronoiDiagram&&) noexcept = default;

// Runs in a fixed order: sort, trim to the box, sweep, then close the cells. An earlier result in
// the diagram is freed first. A null point list or a negative n gives a diagram without sites.
void VoronoiGenerate(int32_t n, const VoronoiPoint* points, const VoronoiRect* rect, const VoronoiClipper* clipper,
                     VoronoiDiagram& diagram) {
    VoronoiDiagramFree(diagram);
    auto context = std::make_unique<VoronoiContext>();
    const int32_t count = points != nullptr ? std::max(n, 0) : 0;
    context->sites.resize(static_cast<std::size_t>(count));
    // The input index travels with the site, because sorting and trimming change its position.
    for (int32_t i = 0; i < count; ++i) context->sites[i] = VoronoiSite{points[i], i, nullptr};
    std::sort(context->sites.begin(), context->sites.end(),
              [](const VoronoiSite& a, const VoronoiSite& b) { return VoronoiSiteCompare(a, b) < 0; });
    context->clipper = clipper != nullptr ? *clipper : BoxClipper();
    ChooseBox(*context, rect);
    context->queue.Reset(context->sites.size() * 2);
    // The sentinels have no edge; searches stop at them and insertions find a neighbour on both
    // sides.
    context->beachStart = context->NewHalfEdge(nullptr, kLeft);
    context->beachEnd = context->NewHalfEdge(nullptr, kLeft);
    context->beachStart->right = context->beachEnd;
    context->beachEnd->left = context->beachStart;

    diagram.min = context->rect.min;
    diagram.max = context->rect.max;
    diagram.numsites = static_cast<int32_t>(context->sites.size());
    Sweep(*context);
    // Filling compares each side with the next, so it has to wait until the sweep has delivered
    // them all.
    if (context->clipper.fill != nullptr) {
        for (VoronoiSite& site : context->sites) context->clipper.fill(context->clipper, *context, site);
    }
    // Only ownership moves; the context stays where it is, so its inner pointers remain valid.
    diagram.internal = std::move(context);
}

void VoronoiDiagramFree(VoronoiDiagram& diagram) {
    diagram.internal.reset();
    diagram.numsites = 0;
}

VoronoiSite* VoronoiGetSites(VoronoiDiagram& diagram) {
    if (diagram.internal == nullptr || diagram.internal->sites.empty()) return nullptr;
    return diagram.internal->sites.data();
}

namespace {
// Passes over edges of no length. Those that the box clipper rejects are among them, as it stores
// equal ends before returning false.
const VoronoiEdge* SkipDegenerate(const VoronoiEdge* edge) {
    while (edge != nullptr && NearlyEqual(edge->pos[0], edge->pos[1])) edge = edge->next;
    return edge;
}
}  // namespace

const VoronoiEdge* VoronoiGetEdges(const VoronoiDiagram& diagram) {
    return diagram.internal == nullptr ? nullptr : SkipDegenerate(diagram.internal->edges);
}

const VoronoiEdge* VoronoiNextEdge(const VoronoiEdge* edge) {
    return edge == nullptr ? nullptr : SkipDegenerate(edge->next);
}

int VoronoiSiteCompare(const VoronoiSite& a, const VoronoiSite& b) { return IsLower(a.p, b.p) ? -1 : 1; }

bool VoronoiBoxTestPoint(const VoronoiClipper& clipper, VoronoiPoint p) {
    return p.x >= clipper.min.x && p.x <= clipper.max.x && p.y >= clipper.min.y && p.y <= clipper.max.y;
}

// Cuts the line to the box in place, starting from the box limit wherever an end is unknown, and
// returns false if both ends fall together.
bool VoronoiBoxClipEdge(const VoronoiClipper& clipper, VoronoiEdge& e) {
    const VoronoiPoint lo = clipper.min;
    const VoronoiPoint hi = clipper.max;
    // For these lines pos[0] is the end with the higher y, so the ends are swapped to make s1 the
    // lower one.
    const bool walkBackwards = e.a == 1.0f && e.b >= 0.0f;
    const VoronoiPoint s1 = walkBackwards ? e.pos[1] : e.pos[0];
    const VoronoiPoint s2 = walkBackwards ? e.pos[0] : e.pos[1];
    float x1, y1, x2, y2;
    if (e.a == 1.0f) {
        y1 = std::min(IsKnown(s1) ? std::max(lo.y, s1.y) : lo.y, hi.y);
        x1 = e.c - e.b * y1;
        y2 = std::max(IsKnown(s2) ? std::min(hi.y, s2.y) : hi.y, lo.y);
        x2 = e.c - e.b * y2;
        // Moves an end outside in x to that border and solves the line for y. In a box from 0 to
        // 10, x + 0.5y = 2.5 runs from (2.5,0) to (-2.5,10), and the second end becomes (0,5).
        auto holdX = [&](float& x, float& y) {
            if (x > hi.x) {
                x = hi.x;
                y = (e.c - hi.x) / e.b;
            } else if (x < lo.x) {
                x = lo.x;
                y = (e.c - lo.x) / e.b;
            }
        };
        holdX(x1, y1);
        holdX(x2, y2);
    } else {
        x1 = std::min(IsKnown(s1) ? std::max(lo.x, s1.x) : lo.x, hi.x);
        y1 = e.c - e.a * x1;
        x2 = std::max(IsKnown(s2) ? std::min(hi.x, s2.x) : hi.x, lo.x);
        y2 = e.c - e.a * x2;
        auto holdY = [&](float& x, float& y) {
            if (y > hi.y) {
                y = hi.y;
                x = (e.c - hi.y) / e.a;
            } else if (y < lo.y) {
                y = lo.y;
                x = (e.c - lo.y) / e.a;
            }
        };
        holdY(x1, y1);
        holdY(x2, y2);
    }
    e.pos[0] = {x1, y1};
    e.pos[1] = {x2, y2};
    // A line that misses the box has both ends held to one point: x + 0.5y = 20 in a box from 0 to
    // 10 gives (10,20) twice.
    return x1 != x2 || y1 != y2;
}

// Closes a cell by adding sides along the border from the end of each side to the start of the
// next. A single site in the box starts with the low y border, gets the high x one from
// CloseLoneSide, and the loop adds the other two.
void VoronoiBoxFillGaps(const VoronoiClipper& clipper, VoronoiContext& context, VoronoiSite& site) {
    if (site.edges == nullptr) {
        AddBorderSide(context, site, nullptr, context.rect.min, {context.rect.max.x, context.rect.min.y});
    }
    if (site.edges->next == nullptr) CloseLoneSide(context, clipper, site);
    int added = 0;
    for (VoronoiGraphEdge* current = site.edges; current != nullptr && added < kMaxGapSides;) {
        const VoronoiGraphEdge* next = current->next != nullptr ? current->next : site.edges;
        const VoronoiPoint end = current->pos[1];
        const int endFlags = BorderFlags(end, clipper);
        // An end inside the box, or one that already meets the next side, leaves nothing to fill.
        if (endFlags == 0 || NearlyEqual(end, next->pos[0])) {
            current = current->next;
            continue;
        }
        const int nextFlags = BorderFlags(next->pos[0], clipper);
        // A shared bit means both points lie on one border, so a straight side joins them;
        // otherwise the walk goes by the next corner.
        const VoronoiPoint to = (endFlags & nextFlags) != 0 ? next->pos[0] : NextCorner(endFlags, clipper);
        if (!IsKnown(to)) {  // no corner to walk to: the cell stays open rather than reach infinity
            current = current->next;
            continue;
        }
        AddBorderSide(context, site, current, end, to);
        // Goes on from the side just added, so a gap around several corners closes one corner at a
        // time.
        current = current->next;
        ++added;
    }
}

}  // namespace zent::morrow::voronoi
