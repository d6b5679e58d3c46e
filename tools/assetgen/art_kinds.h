#pragma once
// What each placeholder frame depicts, from its sheet and its name: one table of rules, read in
// order, the first match wins. A frame no rule names stays a labelled panel.
//
// Patterns: "*" matches any run of characters, "#" one or more digits; anything else matches
// itself. A sheet pattern is matched against the descriptor's dotted name ("res.tree.s12").
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace assetgen {

enum class Kind {
    // the field
    Strip,      // a background strip: sky, hills and the meadow
    JoinStrip,  // the strip that opens a kind, fading in from its left edge
    Pattern,    // the forest beyond the strips
    FirstPlan,  // grass and bushes in front of the field, clear above its grass line
    Signpost,
    Dirt,   // the mound a tree stands on
    Grass,  // the tuft around a tree's foot
    // trees
    TreeStage,  // trunk, crown and fruit in the colour of the buddy type that grows the kind
    Sprout,
    Eye,
    EyeClosed,
    ForestTree,  // the tree that carries a forest house
    // buddies: white shaded parts, coloured per buddy type by the rigs
    BuddyBody,
    BuddyHair,
    BuddyHand,
    BuddyLeg,
    BuddyFace,
    Mouth,
    Shadow,
    Ghost,
    // items
    Egg,
    EggMystery,
    Food,
    Hat,
    Glasses,
    Cloth,  // a worn or menu cloth: a hat or glasses as the catalogue says
    Candy,
    CandyIcon,
    Ruby,
    Seed,
    Seedling,
    Ether,
    TicketTime,
    TicketAds,
    TicketEgg,
    Booster,  // a round badge; the rule's number picks the glyph
    Berry,
    Magnifier,
    TopHat,
    Artifact,
    Laurel,
    Ribbon,
    Heart,
    Alarm,
    Star,
    // scenery
    Drum,
    Note,
    HouseFloor,
    Bush,
    Cloud,
    Fog,
    Sun,
    Glow,
    Sparkle,
    Bubble,
    Pointer,  // the tutorial's pointing hand
    Ring,     // the ring a tap spreads
    Stone,
    Branch,
    Mound,
    Flower,
    Carrot,
    Rock,  // a look of the big blocker
    Rainbow,
    Planet,
    MapRow,
    MapBand,
    Landmark,
    MapPin,
    MapPoint,
    MapFlag,
    // gift boxes and chests
    BoxBody,
    BoxCap,
    BoxRibbon,
    BoxStick,
    GiftBox,
    // a button or HUD icon: its panel ground with a white glyph instead of the label
    Glyph,
    // the dark plate a HUD counter or a countdown writes its white numbers on; the rule's number
    // is 1 for the skip-time button, which carries its booster's mark at the right end
    Plate,
    // window, bubble and bar pieces, white or light so the game's tint shows; the rule's number
    // says which piece (see Piece)
    Piece,
    // the intro and the windows' pictures
    Figure,      // a whole buddy in the colour its name gives (Figures in art_data.h)
    FigurePart,  // a coloured hand (1), foot (2), mouth (3), eye (4) of the intro's buddies
    Cake,        // a layer cake; 1: a swirl of cream
    Comet,
    Landscape,  // the intro's backdrops: 1 the meadow under the sky, 2 a band of evening sky
    Char,       // a glyph of the digits sheet: its name's first character, ':' ',' '.'
    Stamp,      // the calendar's "received" tick
    Card,       // a light card with a rim: a calendar day, a friend's picture frame
    Board,      // a wooden sign board
    Rays,       // a burst of light rays
    Social,     // 1 friends, 2 camera, 3 the social network's logo band, 4 its login button
    Rating,     // five stars over a heart
    Vip,        // 1 the bonus strip's plate, 2 the window's treasure, 3 the "VIP" tag
    Resources,  // candies, rubies and seeds in a heap
    Flask,
    NullQuest,  // an achievement not begun: a light plate with a grey question mark
    Medal,      // an achievement's medal, its sign by the track in its name
};

// Which piece a Kind::Piece frame is.
namespace piece {
enum : int {
    Left = 1,    // the left end of a horizontal bubble or pill (rounded on the left)
    Middle,      // its stretched middle
    Right,       // its right end
    Top,         // the top end of a vertical bubble
    MiddleV,     // its stretched middle
    Bottom,      // its bottom end, with the tail
    Bar,         // a whole rounded bar: a bar's frame
    Button,      // a whole rounded button body
    Border,      // the rim of a rounded button alone
    RibbonEnd,   // a ribbon's notched end
    RibbonBand,  // a ribbon's stretched middle
    GoldLeft,    // the gold ends of a pill button
    GoldRight,
};
}  // namespace piece

// Glyph numbers for Kind::Glyph and Kind::Booster.
namespace glyph {
enum : int {
    Cross = 1,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    Gear,
    Map,
    Bag,
    Apple,
    Hat,
    Egg,
    Bolt,
    List,
    Cup,
    Calendar,
    Question,
    Gem,
    Grid,
    Crown,
    Play,
    Note,
    NoteOff,
    Speaker,
    SpeakerOff,
    Bell,
    BellOff,
    Bulb,
    BulbOff,
    Globe,
    Times2,
    Lens,
    Pot,
    Swap,
    Clock,
};
}  // namespace glyph

struct ArtRule {
    std::string_view sheet, name;
    Kind kind;
    int param = 0;  // a glyph, or a variant the drawer reads
};

// clang-format off
inline constexpr ArtRule kArtRules[] = {
    // background strips and their first plan
    {"res.fone_opt.fones", "fone_#_#", Kind::Strip},
    {"res.fone_opt.fones", "fone_#", Kind::JoinStrip},
    {"res.fone_opt.fones", "patt_#", Kind::Pattern},
    {"res.fone_opt.fones", "ukaz", Kind::Signpost},
    {"res.fone_opt.fones", "tree_s#", Kind::TreeStage},
    {"res.fone_opt.fone_#", "fr#_#", Kind::FirstPlan},
    {"res.fone_opt.forest_house", "forest_house_#_#", Kind::HouseFloor},
    {"res.fone_opt.forest_house", "fores_house_#_kust", Kind::Bush},
    {"res.fone_opt.forest_house", "forest_tree", Kind::ForestTree},
    {"res.fone_opt.forest_house", "forest_bubble", Kind::Bubble},
    {"res.fone_opt.forest_house", "star_home", Kind::Star},
    // trees
    {"res.tree.s#", "tr_1", Kind::Sprout},
    {"res.tree.s#", "tr_0", Kind::Sprout, 1},
    {"res.tree.s#", "tr_#_s#", Kind::TreeStage},
    {"res.tree.face", "tr_eye_1", Kind::Eye},
    {"res.tree.face", "tr_eye_2", Kind::EyeClosed},
    {"res.tree.thesoil", "*dirt_#", Kind::Dirt},
    {"res.tree.thesoil", "*grass_#", Kind::Grass},
    // buddies and eggs
    {"res.bird.*", "bod_*", Kind::BuddyBody},
    {"res.bird.*", "eye_2", Kind::EyeClosed},
    {"res.bird.*", "eye_*", Kind::Eye},
    {"res.bird.*", "mo_*", Kind::Mouth},
    {"res.bird.*", "hair_#", Kind::BuddyHair},
    {"res.bird.*", "hand_#", Kind::BuddyHand},
    {"res.bird.*", "leg", Kind::BuddyLeg},
    {"res.bird.*", "face_*", Kind::BuddyFace},
    {"res.bird.*", "pok_shad", Kind::Shadow},
    {"res.bird.*", "gh_light", Kind::Glow},
    {"res.bird.*", "gh_*", Kind::Ghost},
    {"res.bird.*", "circ*", Kind::Glow},
    {"res.bird.*", "star_menu", Kind::Star},
    {"res.bird.*", "pip_3", Kind::Seed},
    {"res.bird.*", "last_egg_small*", Kind::EggMystery},
    {"res.bird.*", "*egg*", Kind::Egg},
    // items
    {"res.common.food", "food_#", Kind::Food},
    {"res.common.cloth", "cloth_*", Kind::Cloth},
    {"res.common.cloth_menu", "cloth_*", Kind::Cloth},
    {"res.common.artifacts", "art_*", Kind::Artifact},
    {"res.common.achievments", "achiev_lavr_*", Kind::Laurel},
    {"res.common.achievments", "achiev_lent_*", Kind::Ribbon},
    {"res.common.achievments", "achiev_icon_*", Kind::Medal},
    {"res.common.forest_mining", "candies_icon", Kind::CandyIcon},
    {"res.common.forest_mining", "ruby_icon", Kind::Ruby},
    {"res.common.forest_mining", "semechko_icon", Kind::Seed},
    {"res.common.forest_mining", "leaf_#", Kind::Bush},
    {"res.common.forest_mining", "o_#", Kind::Cloud},
    {"res.common.forest_mining", "sun_gift", Kind::Sun},
    {"res.common.miniblockers", "*_gr", Kind::Mound},
    {"res.common.miniblockers", "*stone*", Kind::Stone},
    {"res.common.miniblockers", "*vetka*", Kind::Branch},
    {"res.common.miniblockers", "mb2_kust", Kind::Bush},
    {"res.common.miniblockers", "mb2_flover", Kind::Flower},
    {"res.common.miniblockers", "mb4_bugor_#", Kind::Mound},
    {"res.common.miniblockers", "mb4_morkov", Kind::Carrot},
    {"res.common.miniblockers", "b_light", Kind::Glow},
    {"res.common.miniblockers", "mb_fx", Kind::Sparkle},
    {"res.blockers.blocker_#", "blocker_#_#", Kind::Rock},
    {"res.common.other.other", "art_*", Kind::Artifact},
    {"res.common.other.other", "bong_#", Kind::Drum},
    {"res.common.other.other", "note_#", Kind::Note},
    {"res.common.other.other", "rainbow", Kind::Rainbow},
    {"res.common.other.other", "rew_light_2", Kind::Glow},
    {"res.common.other.other", "hatmenu", Kind::TopHat},
    {"res.tutorial.tutorial", "tCandy", Kind::CandyIcon},
    {"res.tutorial.tutorial", "tFood#", Kind::Food},
    {"res.tutorial.tutorial", "tEgg", Kind::Egg},
    {"res.tutorial.tutorial", "tCloth#", Kind::Glasses},
    // the world map
    {"res.map.map", "map_cloud_#", Kind::Cloud},
    {"res.map.map", "map_fog", Kind::Fog},
    {"res.map.map", "map_sun", Kind::Sun},
    {"res.map.map", "map_box", Kind::GiftBox},
    {"res.map.map", "map_player_point", Kind::MapPin},
    {"res.map.map", "map_clear", Kind::MapPoint},
    {"res.map.map", "map_done_*", Kind::MapFlag},
    {"res.map.map", "map_obj_*", Kind::Landmark},
    {"res.map.map", "map_z_#", Kind::MapRow},
    {"res.map.map", "map_up_#", Kind::MapBand},
    // the intro's few recognisable pieces
    {"res.into.into", "star_1", Kind::Star},
    {"res.into.into", "suny", Kind::Sun},
    {"res.into.into", "tree", Kind::TreeStage},
    {"res.into.into", "com_light", Kind::Glow},
    {"res.into.into", "light_1", Kind::Glow},
    {"res.into.into", "btn_play", Kind::Glyph, glyph::Play},
    {"res.into.into", "planet*", Kind::Planet},
    {"res.into.into", "comet_#", Kind::Sparkle},
    {"res.into.into", "int_grad", Kind::Glow},
    {"res.into.into", "back3", Kind::Strip},
    {"res.into.into", "int_bubble_#", Kind::Bubble},
    {"res.into.into", "int_beans", Kind::Seed},
    // the intro's scene: buddies, their parts, cakes, candies and the sky
    {"res.into.into", "ou_bg_1", Kind::Landscape, 1},
    {"res.into.into", "ou2_bg_2", Kind::Landscape, 2},
    {"res.into.into", "o_body", Kind::Figure},
    {"res.into.into", "*hand*", Kind::FigurePart, 1},
    {"res.into.into", "o_leg", Kind::FigurePart, 2},
    {"res.into.into", "*mo*", Kind::FigurePart, 3},
    {"res.into.into", "ou2_eye_#", Kind::FigurePart, 4},
    {"res.into.into", "o_shadow", Kind::Shadow},
    {"res.into.into", "b_#*", Kind::Figure},
    {"res.into.into", "blu_r", Kind::Figure},
    {"res.into.into", "mi_o", Kind::Figure},
    {"res.into.into", "ye_o", Kind::Figure},
    {"res.into.into", "ou_blue", Kind::Figure},
    {"res.into.into", "ou_ora", Kind::Figure},
    {"res.into.into", "ou_pink_2", Kind::Figure},
    {"res.into.into", "ou2_pi", Kind::Figure},
    {"res.into.into", "ou2_ye", Kind::Figure},
    {"res.into.into", "int_po_*", Kind::Figure},
    {"res.into.into", "*tort*", Kind::Cake},
    {"res.into.into", "int_cake_#", Kind::Cake},
    {"res.into.into", "ou_krem_#", Kind::Cake, 1},
    {"res.into.into", "ou_tbak", Kind::GiftBox},
    {"res.into.into", "ou3_bob", Kind::Candy},
    {"res.into.into", "ou3_light", Kind::Glow},
    {"res.into.into", "com_#", Kind::Comet},
    {"res.into.into", "ob_#", Kind::Cloud},
    {"res.into.into", "pla*cl*", Kind::Cloud},
    {"res.into.into", "raz", Kind::Seedling},
    {"res.into.into", "t1", Kind::TreeStage},
    {"res.into.into", "texture", Kind::Glow},
    // the digits sheet: glyphs
    {"res.number.number", "*", Kind::Char},
    // the progress bar's parts
    {"res.progressbar.progressbar", "flask_pb", Kind::Flask},
    {"res.progressbar.progressbar", "form_pb", Kind::Piece, piece::Bar},
    // pictures of the windows
    {"res.common.*", "*extra_#", Kind::Sparkle},
    {"res.bird.*", "*extra_#", Kind::Sparkle},
    {"res.bird.*", "too", Kind::Heart},
    {"res.common.*", "btn_ok_shop2", Kind::Stamp},
    {"res.common.*", "buble_quest#", Kind::Bubble},
    {"res.common.*", "buble_pok", Kind::Bubble},
    {"res.common.*", "buble", Kind::Bubble},
    {"res.common.*", "bubble", Kind::Bubble},
    {"res.common.*", "mb_bubble_#", Kind::Bubble},
    {"res.common.*", "rew_bubble", Kind::Bubble},
    {"res.common.*", "daily_bubble", Kind::Bubble},
    {"res.common.*", "vip_*_bubble", Kind::Bubble, 1},
    {"res.common.*", "bubble_weekly_mission", Kind::Bubble, 1},
    {"res.common.*", "bubble_mission_left", Kind::Piece, piece::Left},
    {"res.common.*", "bubble_mission_center", Kind::Piece, piece::Middle},
    {"res.common.*", "bubble_mission_right", Kind::Piece, piece::Right},
    {"res.common.*", "map_bubble_top", Kind::Piece, piece::Top},
    {"res.common.*", "map_bubble_mid", Kind::Piece, piece::MiddleV},
    {"res.common.*", "map_bubble_bot", Kind::Piece, piece::Bottom},
    {"res.common.*", "menu_border", Kind::Piece, piece::Right},
    {"res.common.*", "income_border", Kind::Piece, piece::Bar},
    {"res.common.*", "body_shop_btn*", Kind::Piece, piece::Button},
    {"res.common.*", "border_shop_btn*", Kind::Piece, piece::Border},
    {"res.common.*", "sub_lent_edge", Kind::Piece, piece::RibbonEnd},
    {"res.common.*", "sub_lent_center", Kind::Piece, piece::RibbonBand},
    {"res.common.*", "sub_mainbtn_left", Kind::Piece, piece::GoldLeft},
    {"res.common.*", "sub_mainbtn_right", Kind::Piece, piece::GoldRight},
    {"res.common.*", "paytree_bubble", Kind::Board},
    {"res.common.*", "daily_border_#", Kind::Card, 3},
    {"res.common.*", "fb_border_icon", Kind::Card, 1},
    {"res.common.*", "btn_active_bg", Kind::Card, 2},
    {"res.common.*", "fb_ring", Kind::Ring},
    {"res.common.*", "sub_shadow_vip", Kind::Shadow},
    {"res.common.*", "daily_sh", Kind::Shadow},
    {"res.common.*", "*grad_#", Kind::Glow},
    {"res.common.*", "circle", Kind::Glow},
    {"res.common.*", "*_ray", Kind::Rays},
    {"res.common.*", "rand_sh_#", Kind::Sparkle},
    {"res.common.*", "ic_show", Kind::Eye},
    {"res.common.*", "ic_craft", Kind::Glyph, glyph::Gear},
    {"res.common.*", "icon_fb", Kind::Social, 1},
    {"res.common.*", "inst_icon", Kind::Social, 2},
    {"res.common.*", "facebook_logo", Kind::Social, 3},
    {"res.common.*", "btn_login_fb", Kind::Social, 4},
    {"res.common.*", "btn_terms_and_privacy", Kind::Piece, piece::Button},
    {"res.common.*", "iconRate", Kind::Rating},
    {"res.common.*", "ic_cry_buddy", Kind::Figure, 1},
    {"res.common.*", "oldman", Kind::Figure, 2},
    {"res.common.*", "vip_bonus", Kind::Vip, 1},
    {"res.common.*", "sub_standart_img", Kind::Vip, 2},
    {"res.common.*", "vip_shop", Kind::Vip, 3},
    {"res.common.*", "resurses_all", Kind::Resources},
    {"res.common.*", "m_shop_allresource", Kind::Resources},
    {"res.common.*", "daily_cry", Kind::Ruby, 1},
    {"res.common.*", "five", Kind::Char},
    {"res.common.*", "int_exp", Kind::Ether},
    {"res.common.*", "m_null_quest", Kind::NullQuest},
    // the interface sheets: candies, rubies, seeds, ether, tickets, boosters
    {"res.common.*", "bob", Kind::Candy},
    {"res.common.*", "bob_#", Kind::Candy},
    {"res.common.*", "bobsicon*", Kind::CandyIcon},
    {"res.common.*", "quest_bobsicon", Kind::CandyIcon},
    {"res.common.*", "int_candybobs", Kind::CandyIcon},
    {"res.common.*", "m_shop_candy", Kind::CandyIcon},
    {"res.common.*", "rub_sh", Kind::Shadow},
    {"res.common.*", "rub", Kind::Ruby},
    {"res.common.*", "rubbig", Kind::Ruby},
    {"res.common.*", "rubyiconbig", Kind::Ruby},
    {"res.common.*", "int_ruby", Kind::Ruby},
    {"res.common.*", "ruby_shop_pack#", Kind::Ruby, 1},
    {"res.common.*", "m_small_crystalls", Kind::Ruby},
    {"res.common.*", "m_big_crystalls", Kind::Ruby, 1},
    {"res.common.*", "int_seed*", Kind::Seed},
    {"res.common.*", "m_shop_seed", Kind::Seed},
    {"res.common.*", "dr_icon_seed", Kind::Seed},
    {"res.common.*", "seedling*", Kind::Seedling},
    {"res.common.*", "sprout_noseed", Kind::Seedling},
    {"res.common.*", "stand_asd_noseed", Kind::Seedling},
    {"res.common.*", "last_egg_small*", Kind::EggMystery},
    {"res.common.*", "ether_egg", Kind::Ether},
    {"res.common.*", "dr_icon_exp_egg", Kind::Ether},
    {"res.common.*", "m_shop_exp", Kind::Ether},
    {"res.common.*", "ic_skiptime*", Kind::TicketTime},
    {"res.common.*", "int_skiptime", Kind::TicketTime},
    {"res.common.*", "m_shop_freetime", Kind::TicketTime},
    {"res.common.*", "ic_skipads*", Kind::TicketAds},
    {"res.common.*", "int_skipads", Kind::TicketAds},
    {"res.common.*", "ic_freepip*", Kind::TicketEgg},
    {"res.common.*", "m_shop_freeegg", Kind::TicketEgg},
    {"res.common.*", "booster_1_*", Kind::Booster, glyph::Times2},
    {"res.common.*", "booster_2_*", Kind::Booster, glyph::Lens},
    {"res.common.*", "booster_3_*", Kind::Booster, glyph::Bolt},
    {"res.common.*", "booster_4_*", Kind::Booster, glyph::Times2},
    {"res.common.*", "booster_5_*", Kind::Booster, glyph::Pot},
    {"res.common.*", "booster_6_*", Kind::Booster, glyph::Swap},
    {"res.common.*", "booster_menu", Kind::Booster, glyph::Bolt},
    {"res.common.*", "boost_hat*", Kind::TopHat},
    {"res.common.*", "int_boost_hat", Kind::TopHat},
    {"res.common.*", "boost_seeker*", Kind::Magnifier},
    {"res.common.*", "int_boost_seeker", Kind::Magnifier},
    {"res.common.*", "m_shop_seeker", Kind::Magnifier},
    {"res.common.*", "sugarberry*", Kind::Berry},
    {"res.common.*", "int_sugarberry", Kind::Berry},
    {"res.common.*", "m_shop_sugarberry", Kind::Berry},
    {"res.common.*", "m_shop_cloth", Kind::Hat},
    {"res.common.*", "m_feed_buddys", Kind::Food},
    {"res.common.*", "m_open_giftbox", Kind::GiftBox},
    {"res.common.*", "m_touch_drum", Kind::Drum},
    // the collection window's paging arrow, not an item
    {"res.common.*", "art_arrow", Kind::Glyph, glyph::ArrowRight},
    {"res.common.*", "art_*_small", Kind::Artifact},
    {"res.common.*", "art_light", Kind::Glow},
    {"res.common.*", "art_*", Kind::Artifact},
    // gift boxes and chests
    {"res.common.*", "*_box_bod*", Kind::BoxBody},
    {"res.common.*", "*_box_cap*", Kind::BoxCap},
    {"res.common.*", "*_box_rib_*", Kind::BoxRibbon},
    {"res.common.*", "rand_box_palka", Kind::BoxStick},
    {"res.common.*", "*_box_shad", Kind::Shadow},
    {"res.common.*", "rand_shadow", Kind::Shadow},
    {"res.common.*", "h_shad", Kind::Shadow},
    {"res.common.*", "h_tap", Kind::Pointer},
    {"res.common.*", "h", Kind::Ring},
    {"res.common.*", "mistery_box", Kind::GiftBox},
    {"res.common.*", "pp_box_2", Kind::GiftBox},
    {"res.common.*", "sunduk_icon", Kind::GiftBox},
    // the drum, lights and effects
    {"res.common.*", "bong#", Kind::Drum},
    {"res.common.*", "btn_drum", Kind::Drum},
    {"res.common.*", "*light*", Kind::Glow},
    {"res.common.*", "effect_daily#", Kind::Glow},
    {"res.common.*", "ether_shine", Kind::Glow},
    {"res.common.*", "wisp", Kind::Sparkle},
    {"res.common.*", "hlop_*", Kind::Sparkle},
    {"res.common.*", "rew_circle", Kind::Glow},
    {"res.common.*", "inst_heart", Kind::Heart},
    {"res.common.*", "alarm", Kind::Alarm},
    {"res.common.*", "hatmenu", Kind::TopHat},
    // the plates white numbers stand on: the HUD's counters and the countdowns
    {"res.common.*", "int_border_*", Kind::Plate},
    {"res.common.*", "border_time_booster", Kind::Plate, 1},
    {"res.common.*", "border_time*", Kind::Plate},
    // buttons and HUD icons
    {"res.common.*", "btn_close", Kind::Glyph, glyph::Cross},
    {"res.common.*", "btn_back", Kind::Glyph, glyph::ArrowLeft},
    {"res.common.*", "btn_right", Kind::Glyph, glyph::ArrowRight},
    {"res.common.*", "btn_purplan_arrow", Kind::Glyph, glyph::ArrowRight},
    {"res.common.*", "btn_grow_up_on", Kind::Glyph, glyph::ArrowUp},
    {"res.common.*", "btn_upgrades", Kind::Glyph, glyph::ArrowUp},
    {"res.common.*", "icon_up_egg", Kind::Glyph, glyph::ArrowUp},
    {"res.common.*", "btn_settings", Kind::Glyph, glyph::Gear},
    {"res.common.*", "btn_map", Kind::Glyph, glyph::Map},
    {"res.common.*", "btn_store", Kind::Glyph, glyph::Bag},
    {"res.common.*", "btn_icon_shop", Kind::Glyph, glyph::Bag},
    {"res.common.*", "btn_food*", Kind::Glyph, glyph::Apple},
    {"res.common.*", "btn_eda_menu", Kind::Food},
    {"res.common.*", "btn_cloth*", Kind::Glyph, glyph::Hat},
    {"res.common.*", "btn_shmot_menu", Kind::Hat},
    {"res.common.*", "btn_undress", Kind::Glyph, glyph::Hat},
    {"res.common.*", "btn_eggs_menu", Kind::Egg},
    {"res.common.*", "btn_eggs*", Kind::Glyph, glyph::Egg},
    {"res.common.*", "btn_boostmenu*", Kind::Glyph, glyph::Bolt},
    {"res.common.*", "btn_mission", Kind::Glyph, glyph::List},
    {"res.common.*", "btn_task", Kind::Glyph, glyph::List},
    {"res.common.*", "btn_achiv", Kind::Glyph, glyph::Cup},
    {"res.common.*", "btn_daily", Kind::Glyph, glyph::Calendar},
    {"res.common.*", "btn_help", Kind::Glyph, glyph::Question},
    // the free-time box: a box, not the help button's question mark
    {"res.common.*", "mistery_icon", Kind::GiftBox},
    {"res.common.*", "btn_artifacts", Kind::Glyph, glyph::Gem},
    {"res.common.*", "btn_allbtn", Kind::Glyph, glyph::Grid},
    {"res.common.*", "btn_vip_menu", Kind::Glyph, glyph::Crown},
    {"res.common.*", "vip_icon_mini", Kind::Glyph, glyph::Crown},
    {"res.common.*", "sub_icon_vip", Kind::Glyph, glyph::Crown},
    {"res.common.*", "playicon", Kind::Glyph, glyph::Play},
    {"res.common.*", "dance_ico", Kind::Glyph, glyph::Note},
    {"res.common.*", "music_on", Kind::Glyph, glyph::Note},
    {"res.common.*", "music_off", Kind::Glyph, glyph::NoteOff},
    {"res.common.*", "fx_on", Kind::Glyph, glyph::Speaker},
    {"res.common.*", "fx_off", Kind::Glyph, glyph::SpeakerOff},
    {"res.common.*", "notif_on", Kind::Glyph, glyph::Bell},
    {"res.common.*", "notif_off", Kind::Glyph, glyph::BellOff},
    {"res.common.*", "hints_on", Kind::Glyph, glyph::Bulb},
    {"res.common.*", "hints_off", Kind::Glyph, glyph::BulbOff},
    {"res.common.*", "lang", Kind::Glyph, glyph::Globe},
    {"res.common.*", "daily15", Kind::Glyph, glyph::Calendar},
    {"res.common.*", "ic_congrat_quest", Kind::Plate},
    // the red plate the missions window tints and writes its weekly label on
    {"res.common.*", "m_panel", Kind::Piece, piece::Bar},
    // the missions' signs, each what its mission asks
    {"res.common.*", "m_distance", Kind::Glyph, glyph::Map},
    {"res.common.*", "m_pass_zones*", Kind::Rock},
    {"res.common.*", "m_disable_mini_block*", Kind::Branch},
    {"res.common.*", "m_grow_buddys*", Kind::Glyph, glyph::ArrowUp},
    {"res.common.*", "m_quell_orns", Kind::Seedling},
    {"res.common.*", "m_give_resource", Kind::Artifact},
    {"res.common.*", "m_*", Kind::Glyph, glyph::List},
};
// clang-format on

// The character a Kind::Char frame writes: the one its name spells ("colon", "five"), else its
// name's first character.
inline std::string charOf(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"colon", ":"}, {"comma", ","}, {"point", "."}, {"zero", "0"}, {"one", "1"},
        {"two", "2"},   {"three", "3"}, {"four", "4"},  {"five", "5"}, {"six", "6"},
        {"seven", "7"}, {"eight", "8"}, {"nine", "9"},
    };
    for (const auto& [word, c] : kWords)
        if (name == word) return std::string(c);
    return std::string(name.substr(0, 1));
}

// Whether `text` matches `pattern` ("*" any run, "#" one or more digits).
constexpr bool globMatch(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    const char p = pattern.front();
    if (p == '*') {
        for (size_t i = 0; i <= text.size(); ++i)
            if (globMatch(pattern.substr(1), text.substr(i))) return true;
        return false;
    }
    if (p == '#') {
        size_t n = 0;
        while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
        for (size_t i = n; i >= 1; --i)
            if (globMatch(pattern.substr(1), text.substr(i))) return true;
        return false;
    }
    return !text.empty() && text.front() == p && globMatch(pattern.substr(1), text.substr(1));
}

inline std::optional<ArtRule> classify(std::string_view sheet, std::string_view name) {
    for (const ArtRule& r : kArtRules)
        if (globMatch(r.sheet, sheet) && globMatch(r.name, name)) return r;
    return std::nullopt;
}

}  // namespace assetgen
