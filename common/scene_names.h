#pragma once
// The four scenes of the build, by name and build index.
namespace game {

struct SceneName {
    const char* name;
    int build_index;
};

namespace scenes {
inline constexpr SceneName Launch{"Launch", 0};
inline constexpr SceneName MainMenu{"MainMenu", 1};
inline constexpr SceneName CutScene{"CutScene", 2};
inline constexpr SceneName HollowVisitor{"HollowVisitor", 3};
inline constexpr SceneName all[] = {Launch, MainMenu, CutScene, HollowVisitor};
}  // namespace scenes

}  // namespace game
