#include "consolidation/lod/cells/LODConsolidationCell.h"

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/bins/LODConsolidationOption.h"
#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/lod/cells/ConsolidationCellIterator.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "consolidation/lod/nodes/TextLODConsolidationNode.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/occurrences/OccurrenceWorldSupport.h"
#include "core/ExactClass.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/objects/threads/Mutex.h"
#include "platform/objects/threads/MutexPool.h"
#include "platform/os/OS.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Vyx
{
namespace Graphics
{
namespace
{
// The split and leaf compression of one cell run under the mutex this pool
// gives the cell's address; the pool is this cell type's own.
Objects::Threads::MutexPool<Objects::Threads::Mutex> gCellMutexes(3.468721f);

constexpr int kBaseBinCount = 256;
constexpr int kTextLimit = 0x10000000;

unsigned long long WorldID(LODConsolidatedWorld* world)
{
    return ConsolidationMapping::IdOf(world);
}

Objects::UString* TextNodeID()
{
    static Objects::UString* const id = Objects::Intern(u"ATextNode");
    return id;
}

// The kinds of member a cell gives a LOD consolidation node of its own.
constexpr unsigned char kText = 1;
constexpr unsigned char kOther = 2;

// The class of the consolidation node that holds text or other members.
Objects::UString* NodeKind(bool text)
{
    return text ? TextLODConsolidationNode::InterfaceID() : LODConsolidationNode::InterfaceID();
}

// While a cell whose hooks are held back (SplitMovingMembersFirst) moves its
// members down, on the thread that splits it: the cell and its text members
// (its first ones), sorted, so that a child tells a moving text member
// without asking the node. `valid` is false when the list could not be made;
// the node is asked then.
struct MovingMembers
{
    const BSPCell* from = nullptr;
    bool valid = false;
    std::vector<ARenderNode*> text;
};
thread_local MovingMembers tMoving;
} // namespace

LODConsolidationCell::LODConsolidationCell(LODConsolidatedWorld* world, int depth, int capacity)
    : BSPCell(nullptr, depth, capacity, 3), mWorld(world)
{
}

LODConsolidationCell::LODConsolidationCell(LODConsolidationCell* parent, int depth, int capacity)
    : BSPCell(parent, depth, capacity, 3), mHooksHeld(parent && parent->mHooksHeld),
      mWorld(parent ? parent->mWorld : nullptr)
{
    mSplitAttempts = ComputeSplitAttempt(capacity);
}

LODConsolidationCell::~LODConsolidationCell()
{
    const int n = mMembers.Count();
    for (int i = 0; i < n; ++i)
        ConsolidationMapping::RemoveFromNode(mMembers.Data()[i], WorldID(mWorld));
    if (mWorld)
        mWorld->AddCellMemberCount(-n);
    mConsolidationNodes[0] = nullptr;
    mConsolidationNodes[1] = nullptr;
}

Objects::UString* LODConsolidationCell::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"LODConsolidationCell");
    return id;
}

void* LODConsolidationCell::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return BSPCell::GetInterface(id);
}

Objects::UString* LODConsolidationCell::ClassName()
{
    return InterfaceID();
}

bool LODConsolidationCell::IsTextNode(ARenderNode* node)
{
    // The usual member, a plain geometry node, is told apart by its class
    // alone, without walking the interface chain.
    if (!node || IsExactly<GeometryNode>(*node))
        return false;
    return node->GetInterface(TextNodeID()) != nullptr;
}

LODConsolidationNode* LODConsolidationCell::ConsolidationNode(int i) const
{
    return (i == 0 || i == 1) ? mConsolidationNodes[i].Get() : nullptr;
}

void LODConsolidationCell::ConsolidationNode(LODConsolidationNode* node, int i)
{
    if (i == 0 || i == 1)
        mConsolidationNodes[i] = node;
}

bool LODConsolidationCell::AddConsolidationNode(LODConsolidationNode* node)
{
    if (mConsolidationNodeCount >= 2)
        return false;
    mConsolidationNodes[mConsolidationNodeCount++] = node;
    return true;
}

LODConsolidationNode* LODConsolidationCell::FindNode(Objects::UString* className) const
{
    for (int i = 0; i < mConsolidationNodeCount; ++i)
        if (LODConsolidationNode* node = mConsolidationNodes[i].Get())
            if (node->ClassName() == className)
                return node;
    return nullptr;
}

int LODConsolidationCell::MeanWidthMinCellCapacity()
{
    LODConsolidationOption* options = mWorld ? mWorld->ConsolidationOption() : nullptr;
    return options ? std::max(1, options->MinCellCapacity()) : BSPCell::MeanWidthMinCellCapacity();
}

BSPCell* LODConsolidationCell::CreateBSPCell(BSPCell* parent, int depth, int capacity, unsigned char)
{
    auto* cell = parent ? static_cast<LODConsolidationCell*>(parent->GetInterface(InterfaceID())) : nullptr;
    return new (std::nothrow) LODConsolidationCell(cell ? cell : this, depth, capacity);
}

unsigned char LODConsolidationCell::ComputeSplitAttempt(int m)
{
    if (mLevel == 0)
        return 1;
    const unsigned int T = static_cast<unsigned int>(mWorld ? mWorld->CellMemberCount() : 0);
    const unsigned int M = static_cast<unsigned int>(MeanWidthMinCellCapacity());
    if (T < M)
        return 1;
    const unsigned int q = 3u * T / M + 1u;
    int D = 3;
    if (q != 0)
        D = std::max(3, static_cast<int>(std::floor(std::log2(static_cast<double>(q)))) / 2);
    const int P = mParent ? mParent->SplitAttempts() : mSplitAttempts;
    const int doubled = std::min(2 * (P - 1), 255);
    const int depth = mLevel;
    if (depth > D)
        return static_cast<unsigned char>(std::max(0, doubled));
    const long long a = ((1LL << (2 * D - depth + 2)) - (1LL << depth)) / 3 * static_cast<long long>(M);
    const long long b = ((1LL << (2 * D + 2)) - 1) / 3 * static_cast<long long>(M);
    const float expected = std::min(1.0f, static_cast<float>(a) / static_cast<float>(b));
    const float actual = std::min(1.0f, static_cast<float>(m) / static_cast<float>(T));
    if (actual <= expected)
        return static_cast<unsigned char>(std::max(0, doubled));
    const int k =
        static_cast<int>((1.0f - (actual - expected) / (1.0f - expected)) * static_cast<float>(P - 1));
    if (k <= 1)
        return static_cast<unsigned char>(P);
    return static_cast<unsigned char>(std::min(P - 1 + k, 255));
}

float LODConsolidationCell::TestBinnedAxis(int axis, vec2<int>* bins, int binCount, double& position,
                                           int& upperCount, int& lowerCount)
{
    const int n = MemberCount();
    double best = static_cast<double>(static_cast<float>(n));
    const Objects::SBox3 box = WorldBox();
    const double lo = box.mMin[axis];
    const double extent = box.mMax[axis] - lo;
    const double width = extent / static_cast<double>(kBaseBinCount);
    const double e1 = box.mMax[(axis + 1) % 3] - box.mMin[(axis + 1) % 3];
    const double e2 = box.mMax[(axis + 2) % 3] - box.mMin[(axis + 2) % 3];
    const double C = 1.0 / (e1 + e2 + extent);
    position = lo;
    upperCount = n;
    lowerCount = 0;
    int starts = 0, ends = 0;
    double lastEnd = lo;
    for (int i = 0; i < binCount; ++i)
    {
        starts += bins[i].x;
        ends += bins[i].y;
        const int straddle = starts - ends;
        const double p = static_cast<double>(static_cast<float>(i + 1)) * width + lo;
        if (bins[i].y > 0)
            lastEnd = p;
        const int nAbove = n - starts;
        const int nBelow = ends;
        const double cost =
            C * ((e1 + e2 + box.mMax[axis] - p) * nAbove + (lastEnd - lo + e1 + e2) * nBelow) + straddle;
        // Balance first: a cheaper plane wins only when it is cheaper by more
        // than its imbalance, or more balanced than the present best.
        const int imbalance = std::abs(nAbove - nBelow);
        if (best > cost && ((best - cost) > imbalance || std::abs(upperCount - lowerCount) > imbalance))
        {
            best = cost;
            position = p;
            upperCount = nAbove;
            lowerCount = nBelow;
        }
    }
    if (n <= 0)
        return 1.0f;
    return static_cast<float>((std::abs(upperCount - lowerCount) + 2) / n);
}

void LODConsolidationCell::AddToMemberList(ARenderNode* node)
{
    if (!node)
        return;
    const int count = mMembers.Count();
    const MovingMembers& moving = tMoving;
    const bool text = mHooksHeld && moving.valid && moving.from == mParent
                          ? std::binary_search(moving.text.begin(), moving.text.end(), node)
                          : IsTextNode(node);
    if (!text)
    {
        mMembers.Add(node);
        return;
    }
    // The list grows before anything moves, so that a failed growth loses
    // no member.
    if (count >= mMembers.Capacity() && !mMembers.SetCapacity(2 * count + 2))
        return;
    if (!mMembers.Add(node))
        return;
    ARenderNode** d = mMembers.Data();
    if (count > mTextNodeCount)
        std::swap(d[mTextNodeCount], d[count]);
    ++mTextNodeCount;
}

int LODConsolidationCell::PrepareRemoval(int index)
{
    if (index < mTextNodeCount)
    {
        ARenderNode** d = mMembers.Data();
        std::swap(d[index], d[mTextNodeCount - 1]);
        --mTextNodeCount;
        return mTextNodeCount;
    }
    return index;
}

bool LODConsolidationCell::RemoveMember(int index)
{
    if (index < 0 || index >= mMembers.Count())
        return false;
    return BSPCell::RemoveMember(PrepareRemoval(index));
}

bool LODConsolidationCell::RemoveMember(ARenderNode* node)
{
    if (!node)
        return false;
    ARenderNode** d = mMembers.Data();
    const bool text = IsTextNode(node);
    const int first = text ? 0 : mTextNodeCount;
    const int end = text ? mTextNodeCount : mMembers.Count();
    for (int i = end - 1; i >= first; --i)
        if (d[i] == node)
            return RemoveMember(i);
    return false;
}

bool LODConsolidationCell::RemoveFromMemberList(int index)
{
    const int n = mMembers.Count();
    if (index < 0 || index >= n)
        return false;
    index = PrepareRemoval(index);
    ARenderNode** d = mMembers.Data();
    ARenderNode* node = d[index];
    d[index] = d[n - 1];
    d[n - 1] = nullptr;
    mMembers.SetCount(n - 1);
    mFlags &= static_cast<unsigned char>(~eBoxValid);
    if (node)
        static_cast<Objects::ARefCounted*>(node)->ReleaseRef();
    if (mWorld)
        mWorld->AddCellMemberCount(-1);
    return true;
}

void LODConsolidationCell::RemoveAllMembers()
{
    const int n = mMembers.Count();
    for (int i = 0; i < n; ++i)
    {
        ARenderNode* member = mMembers.Data()[i];
        // The member leaves its consolidation node before its mapping goes.
        if (ConsolidationMapping* mapping = ConsolidationMapping::GetFromNode(member, WorldID(mWorld)))
            if (LODConsolidationNode* node = mapping->ConsolidationNode())
                if (node->Cell() == this)
                    node->RemoveNode(member);
        ConsolidationMapping::RemoveFromNode(member, WorldID(mWorld));
    }
    // The members leave the world's count with the list.
    if (mWorld && n > 0)
        mWorld->AddCellMemberCount(-n);
    BSPCell::RemoveAllMembers();
    mTextNodeCount = 0;
    for (int i = 0; i < mConsolidationNodeCount; ++i)
        if (LODConsolidationNode* node = mConsolidationNodes[i].Get())
            node->ClearConsolidation();
}

void LODConsolidationCell::MemberAdded(ARenderNode* member)
{
    if (!member)
        return;
    // The member list has just taken the member: a text member as the last
    // of the text range, another one last.
    const int n = mMembers.Count();
    const ARenderNode* const* d = mMembers.Data();
    bool text = false;
    if (mTextNodeCount > 0 && d[mTextNodeCount - 1] == member)
        text = true;
    else if (n < 1 || d[n - 1] != member)
        text = IsTextNode(member);
    if (mHooksHeld)
    {
        // A member moving down a split: its kind is noted, its mapping is
        // set where it ends.
        const unsigned char kind = text ? kText : kOther;
        if (mArrivedCount == 0 || (mArrivedCount == 1 && mArrivedKinds[0] != kind))
            mArrivedKinds[mArrivedCount++] = kind;
        return;
    }
    LODConsolidationNode* node = FindOrMakeNode(text);
    if (!node)
        return;
    node->AddNode(member);
    ConsolidationMapping* mapping = ConsolidationMapping::FindOrCreate(member, WorldID(mWorld));
    if (mWorld)
        mWorld->AddCellMemberCount(1);
    if (mapping)
        MapTo(member, *mapping, node);
}

LODConsolidationNode* LODConsolidationCell::FindOrMakeNode(bool text)
{
    if (LODConsolidationNode* node = FindNode(NodeKind(text)))
        return node;
    Objects::AutoPtr<LODConsolidationNode> fresh =
        text ? static_cast<LODConsolidationNode*>(new (std::nothrow) TextLODConsolidationNode(this))
             : new (std::nothrow) LODConsolidationNode(this);
    if (!fresh.Get() || !AddConsolidationNode(fresh.Get()))
        return nullptr;
    return fresh.Get();
}

void LODConsolidationCell::MapTo(ARenderNode* member, ConsolidationMapping& mapping,
                                 LODConsolidationNode* node)
{
    if (mapping.ConsolidationNode() != node)
    {
        if (LODConsolidationNode* previous = mapping.ConsolidationNode())
            previous->RemoveNode(member);
        mapping.ConsolidationNode(node);
    }
    mapping.ClearAllFlags();
}

void LODConsolidationCell::MemberRemoved(ARenderNode* member)
{
    // A member moving down a split stays in the world and keeps its mapping.
    if (!member || mHooksHeld)
        return;
    ConsolidationMapping* mapping = ConsolidationMapping::GetFromNode(member, WorldID(mWorld));
    if (!mapping)
        return;
    LODConsolidationNode* node = mapping->ConsolidationNode();
    if (node && node->Cell() == this)
    {
        node->RemoveNode(member);
        ConsolidationMapping::RemoveFromNode(member, WorldID(mWorld));
    }
    if (mWorld)
        mWorld->AddCellMemberCount(-1);
}

void LODConsolidationCell::PreSplit()
{
    for (int i = 0; i < mConsolidationNodeCount; ++i)
        if (LODConsolidationNode* node = mConsolidationNodes[i].Get())
            node->ClearConsolidation();
    // Within a split without hooks the members' flags are cleared where
    // they end, and the children learn which moving members are text.
    if (mHooksHeld)
    {
        MovingMembers& moving = tMoving;
        moving.from = this;
        try
        {
            moving.text.assign(mMembers.Data(), mMembers.Data() + mTextNodeCount);
            std::sort(moving.text.begin(), moving.text.end());
            moving.valid = true;
        }
        catch (...)
        {
            // Out of memory: the children ask each moving member.
            moving.valid = false;
        }
        mFlagsHeld = true;
        return;
    }
    ClearMemberFlags();
}

void LODConsolidationCell::ClearMemberFlags()
{
    for (int i = 0; i < mMembers.Count(); ++i)
        if (ConsolidationMapping* mapping =
                ConsolidationMapping::GetFromNode(mMembers.Data()[i], WorldID(mWorld)))
            mapping->ClearAllFlags();
}

void LODConsolidationCell::PostSplit()
{
    if (tMoving.from == this)
    {
        tMoving.from = nullptr;
        tMoving.valid = false;
        tMoving.text.clear();
    }
    if (IsLeaf())
        return;
    // A child handed its members as they are ran no arrival hook: every
    // member it got is an other member.
    for (BSPCell* child : {mChild0, mChild1})
    {
        auto* cell = static_cast<LODConsolidationCell*>(child);
        if (cell->mHooksHeld && cell->mArrivedCount == 0 && cell->MemberCount() > 0)
            cell->mArrivedKinds[cell->mArrivedCount++] = kOther;
    }
    int text = 0;
    while (text < mMembers.Count() && IsTextNode(mMembers.Data()[text]))
        ++text;
    mTextNodeCount = text;
    // A split leaves two leaves; children with children of their own (the
    // case of folding grandchildren back) do not arise from it.
}

void LODConsolidationCell::MoveMembersFrom(LODConsolidationCell* child, bool tellChild)
{
    for (int i = child->MemberCount() - 1; i >= 0; --i)
    {
        Objects::AutoPtr<ARenderNode> node = child->Member(i);
        if (tellChild)
            child->RemoveMember(i);
        else
            child->RemoveFromMemberList(i);
        const int before = mMembers.Count();
        AddToMemberList(node.Get());
        if (mMembers.Count() != before)
            MemberAdded(node.Get());
    }
}

void LODConsolidationCell::CompressLeaves()
{
    if (IsLeaf() || !mChild0->IsLeaf() || !mChild1->IsLeaf())
        return;
    auto* c0 = static_cast<LODConsolidationCell*>(mChild0);
    auto* c1 = static_cast<LODConsolidationCell*>(mChild1);
    const int total = MemberCount() + c0->MemberCount() + c1->MemberCount();
    float ratio = 0.9f;
    if (mWorld && mWorld->ConsolidationOption())
        ratio = mWorld->ConsolidationOption()->ThresholdForLeafCompression();
    const int limit =
        static_cast<int>(static_cast<float>(int(mSplitAttempts) * MeanWidthMinCellCapacity()) * ratio);
    if (total >= limit)
        return;
    mMembers.SetCapacity(std::max(total, mMembers.Count()));
    MoveMembersFrom(c0, true);
    MoveMembersFrom(c1, true);
    delete mChild0;
    delete mChild1;
    mChild0 = nullptr;
    mChild1 = nullptr;
    if (ComputeSplitAttempt(total) < mSplitAttempts)
        --mSplitAttempts;
}

Objects::IWorldIterator* LODConsolidationCell::GetIterator(Objects::ESceneFilter filter)
{
    if (filter == Objects::eSceneFilterNoSpatial)
        return new BSPCellIterator(this);
    // A world's passes find its cells settled (the world's GetIterator
    // settles them first): nothing is left to split or fold, and the cell is
    // not changed while other passes read it. A cell walked on its own
    // splits and folds here.
    if (!mWorld || !mWorld->CellsSettled())
    {
        Objects::Threads::Lock lock(gCellMutexes.ForAddress(this));
        SplitMovingMembersFirst();
        CompressLeaves();
    }
    return new ConsolidationCellIterator(this);
}

void LODConsolidationCell::SettleSubtree()
{
    // What GetIterator does, in every cell, the children first: a fold then
    // sees its children as they end up, and no cell is left to split or
    // fold afterwards.
    SplitMovingMembersFirst();
    if (!IsLeaf())
        for (BSPCell* child : {mChild0, mChild1})
            static_cast<LODConsolidationCell*>(child)->SettleSubtree();
    CompressLeaves();
}

void LODConsolidationCell::SplitMovingMembersFirst()
{
    // A split that can cascade only starts at a leaf with a split pending;
    // a nested call (a cell split while its ancestor's split runs) keeps to
    // the outer one.
    if (mHooksHeld || !IsLeaf() || !(GetFlags() & eSplitPending))
    {
        SplitCell();
        return;
    }
    // The cells the split makes hold their hooks back too (they take the
    // flag from their parent), on whatever thread they split.
    mHooksHeld = true;
    mFlagsHeld = false;
    if (SplitCell())
        SettleMembers(true);
    else
    {
        // A split that could not make its children still cleared the
        // members' flags.
        mHooksHeld = false;
        if (mFlagsHeld)
            ClearMemberFlags();
    }
    mFlagsHeld = false;
}

void LODConsolidationCell::SettleMembers(bool top)
{
    const unsigned long long id = WorldID(mWorld);
    const int n = mMembers.Count();
    ARenderNode** d = mMembers.Data();
    if (top)
    {
        // The members that stayed: their node was cleared by the split, their
        // mapping keeps it and loses its flags.
        ClearMemberFlags();
    }
    else
    {
        // A new cell's nodes, made in the order their kinds first came, as
        // the first arrival of each kind would have made them.
        for (int k = 0; k < mArrivedCount; ++k)
            (void)FindOrMakeNode(mArrivedKinds[k] == kText);
        // A cell that split in turn cleared its nodes' pending members; a
        // leaf keeps them pending.
        const bool leaf = IsLeaf();
        // The two nodes, found once for all the members.
        LODConsolidationNode* const nodes[2] = {FindNode(NodeKind(false)), FindNode(NodeKind(true))};
        for (int i = 0; i < n; ++i)
        {
            ARenderNode* member = d[i];
            const bool text = i < mTextNodeCount;
            LODConsolidationNode* node = nodes[text ? 1 : 0];
            if (!node)
                continue;
            if (leaf)
                node->AddNode(member);
            if (ConsolidationMapping* mapping = ConsolidationMapping::FindOrCreate(member, id))
                MapTo(member, *mapping, node);
        }
    }
    mArrivedCount = 0;
    mHooksHeld = false;
    if (!IsLeaf())
        for (int c = 0; c < ChildCount(); ++c)
            if (auto* child = static_cast<LODConsolidationCell*>(Child(c)->GetInterface(InterfaceID())))
                child->SettleMembers(false);
}

uint64_t LODConsolidationCell::SizeofConsolidatedItems(Devices::EMemoryScope scope)
{
    uint64_t size = 0;
    for (int i = 0; i < mConsolidationNodeCount; ++i)
        if (LODConsolidationNode* node = mConsolidationNodes[i].Get())
        {
            size += node->CommonBins().SizeofConsolidatedItems(scope);
            for (int g = 0; g < 16; ++g)
                size += node->LODBins(g).SizeofConsolidatedItems(scope);
        }
    if (!IsLeaf())
        for (BSPCell* child : {mChild0, mChild1})
            if (auto* c = static_cast<LODConsolidationCell*>(child->GetInterface(InterfaceID())))
                size += c->SizeofConsolidatedItems(scope);
    return size;
}

namespace
{
constexpr size_t kLineSize = 1000;

constexpr auto DumpLine = &Occurrences::OccurrenceWorldSupport::DumpLine;

int VertexCountOf(ARenderNode* merged)
{
    auto* geometry =
        merged ? static_cast<GeometryNode*>(merged->GetInterface(GeometryNode::InterfaceID())) : nullptr;
    Devices::IRenderGeom* g = geometry ? geometry->RenderGeometry() : nullptr;
    return g ? g->VertexCount() : 0;
}

int MergedCount(AOccurrenceItemBin* bin)
{
    const UnorderedListOfNodes* merged = bin ? bin->Consolidations() : nullptr;
    return merged ? merged->Count() : 0;
}

int UnmergedCount(AOccurrenceItemBin* bin)
{
    return bin ? bin->UnconsolidatedItems().Count() : 0;
}
} // namespace

void LODConsolidationCell::DumpImp()
{
    wchar text[kLineSize];
    for (int n = 0; n < mConsolidationNodeCount; ++n)
    {
        LODConsolidationNode* node = mConsolidationNodes[n].Get();
        if (!node)
            continue;
        for (int g = 0; g < 16; ++g)
        {
            OccurrenceItemBins& bins = node->LODBins(g);
            if (bins.Count() <= 0)
                continue;
            OS::swprintf_s(text, kLineSize, u"LOD Level %d, bin count = %d\n", g + 1, bins.Count());
            DumpLine(mLevel, text);
            for (int i = 0; i < bins.Count(); ++i)
            {
                AOccurrenceItemBin* bin = bins[i];
                OS::swprintf_s(text, kLineSize,
                               u"Bin #%d, consolidation node count = %d, unconsolidated items count = %d.\n",
                               i, MergedCount(bin), UnmergedCount(bin));
                DumpLine(mLevel + 1, text);
                const UnorderedListOfNodes* merged = bin ? bin->Consolidations() : nullptr;
                for (int k = 0; merged && k < merged->Count(); ++k)
                {
                    OS::swprintf_s(text, kLineSize, u"ConsolidatedNode #%d, vertexCount = %d.\n", k,
                                   VertexCountOf(merged->Data()[k]));
                    DumpLine(mLevel + 2, text);
                }
            }
        }
    }
}

void LODConsolidationCell::PrintInfo()
{
    char* nodeText = mWorld ? mWorld->DumpNodeText() : nullptr;
    char* edgeText = mWorld ? mWorld->DumpEdgeText() : nullptr;
    if (!nodeText || !edgeText)
        return;
    LODgraphStatistics& statistics = mWorld->DumpStatistics();
    char line[300];
    auto writeBins = [&](OccurrenceItemBins& bins, int level)
    {
        if (level > 0)
            OS::sprintf_s(line, sizeof line,
                          "  \"%p\"[shape=record,style=filled, fillcolor=\"#66ccff\", "
                          "label=\"{Bin|{LOD:%d|BinCount:%d}",
                          static_cast<const void*>(&bins), level, bins.Count());
        else
            OS::sprintf_s(line, sizeof line,
                          "  \"%p\"[shape=record,style=filled, fillcolor=\"#66ccff\", "
                          "label=\"{NonLODBin|{BinCount:%d}",
                          static_cast<const void*>(&bins), bins.Count());
        OS::strcat_s(nodeText, kTextLimit, line);
        OS::sprintf_s(line, sizeof line, "\"%p\"->\"%p\"; \n", static_cast<const void*>(this),
                      static_cast<const void*>(&bins));
        OS::strcat_s(edgeText, kTextLimit, line);
        OS::strcat_s(nodeText, kTextLimit, " |{Index|Consoli|Uncons}");
        for (int i = 0; i < bins.Count(); ++i)
        {
            OS::sprintf_s(line, sizeof line, " |{%d |%d |%d }", i, MergedCount(bins[i]),
                          UnmergedCount(bins[i]));
            OS::strcat_s(nodeText, kTextLimit, line);
        }
        OS::strcat_s(nodeText, kTextLimit, "}\"]; \n");
    };
    for (int n = 0; n < mConsolidationNodeCount; ++n)
    {
        LODConsolidationNode* node = mConsolidationNodes[n].Get();
        if (!node)
            continue;
        for (int g = 0; g < 16; ++g)
            if (node->LODBins(g).Count() >= 1)
            {
                writeBins(node->LODBins(g), g + 1);
                statistics.mLODBins += 1;
            }
        if (node->CommonBins().Count() >= 1)
        {
            writeBins(node->CommonBins(), 0);
            statistics.mCommonBins += 1;
        }
    }
}
} // namespace Graphics
} // namespace Vyx
