"""The steps a user takes through the real app, shared by the screenshot walk
and the end-to-end tests. Each step waits for what the user would wait for
and returns the window it leaves on screen."""
import os

from driver import find_in_image, wait_until

MAIN = "Norvane — Assistant"
LOGIN = "Norvane - Connexion"
SETTINGS = "Norvane - Paramètres"
AI_SETTINGS = "Norvane - Réglages IA"
SPLASH_SIZE = (880, 540)
ASK_SIZE = (480, 252)
OVERLAY_SIZE = (560, 400)


def start_portable(s, *args):
    """Starts the exe and answers the install prompt "No" (portable), as a
    user who only tries it does."""
    s.start_app(*args)
    prompt = s.wait_window("Installer Norvane ?")
    s.click(prompt.x + prompt.w // 2, prompt.y + prompt.h // 2)
    s.key("n")
    s.wait_gone("Installer Norvane ?")


def wait_splash(s):
    return s.wait_window("Norvane", SPLASH_SIZE)


def wait_login(s):
    login = s.wait_window(LOGIN)
    s.wait_text("Continuer en invité", login.box)
    return s.window(LOGIN)


def enter_as_guest(s, login):
    s.click_text("Continuer en invité", login.box)
    return wait_main(s)


def wait_main(s):
    main = s.wait_window(MAIN)
    s.wait_text("Écris ta demande", main.box)
    return s.window(MAIN)


def composer(s, main):
    """Clicks into the composer box, found by its placeholder text (where it
    was last seen, when text hides the placeholder)."""
    at = s.find_text("Écris ta demande", main.box) or getattr(s, "composer_at", None) or \
        s.wait_text("Écris ta demande", main.box)
    s.composer_at = at
    s.click(*at)
    return at


def send(s, main, text):
    composer(s, main)
    s.type(text)
    s.key("Return")


def wait_bubble(s, main, phrase, timeout=60):
    """Waits until the phrase shows in the chat."""
    return s.wait_text(phrase, main.box, timeout)


def confirm_box(s, main):
    """The Yes/No box the app asks with: a small "Norvane" window over the
    main window that is neither the overlay nor an Ask dialog."""
    def find():
        for w in s.windows():
            if w.title == "Norvane" and w.w < 700 and w.h < 400 and (w.w, w.h) != ASK_SIZE and \
                    abs(w.w - OVERLAY_SIZE[0]) + abs(w.h - OVERLAY_SIZE[1]) > 20:
                return w
        return None
    return wait_until("the confirmation box", find)


def answer(s, box, yes):
    """Answers the box from the keyboard: Enter for its default button, Yes,
    and N for No (the box's buttons are "Yes" and "No" or "Oui" and "Non",
    after Wine's locale; their framed labels do not OCR well)."""
    s.click(box.x + box.w // 2, box.y + 12)
    s.key("Return" if yes else "n")
    wait_until("the box to close", lambda: all(w.id != box.id for w in s.windows()))


def watch_overlay(s, title_phrase):
    """Waits for the action overlay, watches it until it closes by itself,
    and returns the frame in which its title reads title_phrase (the overlay
    lasts about two seconds, less than reading the screen may take)."""
    overlay = s.wait_window("Norvane", OVERLAY_SIZE, timeout=60)
    frames = s.watch(overlay)
    middle = len(frames) // 2
    for frame in frames[middle:] + frames[:middle][::-1]:
        if find_in_image(frame, title_phrase):
            return frame
    raise AssertionError(f"the overlay never read {title_phrase!r} in {len(frames)} frames")


def open_settings(s, main):
    s.click_text("Paramètres", (main.x + main.w // 2, main.y, main.x + main.w, main.y + 80))
    win = s.wait_window(SETTINGS)
    s.wait_text("Paramètres", win.box)
    return s.window(SETTINGS)


def sidebar(main):
    return (main.x, main.y + 60, main.x + 260, main.y + main.h)


def close_main(s, main):
    """Alt+F4 on the main window, as there is no title bar without a window
    manager."""
    s.click(main.x + main.w // 2, main.y + 20)
    s.key("alt+F4")


def open_group(s, main, heading, item):
    """Opens the sidebar group under heading, unless its item already shows
    (the groups fold, and the app remembers which ones are open)."""
    if not s.find_text(item, sidebar(main)):
        # Below the quick actions, whose "Ranger mes fichiers" reads as "FICHIERS" too,
        # and above the footer's "Télécharger Norvane"; the list scrolled to its top.
        x0, _, x1, y1 = sidebar(main)
        last = s.wait_text("Veille / extinction", sidebar(main), timeout=10)
        s.xdo("mousemove", "--sync", str((x0 + x1) // 2), str((last[1] + y1) // 2))
        s.xdo("click", "--repeat", "15", "4")
        s.click_text(heading, (x0, last[1] + 20, x1, y1 - 60))
        s.wait_text(item, sidebar(main), timeout=10)


def open_ai_settings(s, main):
    open_group(s, main, "NORVANE", "Réglages IA")
    s.click_text("Réglages IA", sidebar(main))
    win = s.wait_window(AI_SETTINGS)
    s.wait_text("Réglages IA", win.box)
    return s.window(AI_SETTINGS)


def scroll_to_text(s, win, phrase, turns=12):
    """Turns the mouse wheel over the window until phrase shows, and once
    more so that what holds it shows whole; returns where it is."""
    def wheel():
        s.xdo("mousemove", "--sync", str(win.x + win.w // 2), str(win.y + win.h // 2))
        s.xdo("click", "--repeat", "5", "5")
    for _ in range(turns):
        if s.find_text(phrase, win.box):
            break
        wheel()
    wheel()
    return s.wait_text(phrase, win.box, timeout=10)


def cancel(s, win):
    """Closes a settings window with its "Annuler" button, at the bottom."""
    s.click(*scroll_to_text(s, win, "Annuler"))
    s.wait_gone(win.title)


def toggle_theme(s, main, to_label):
    """Clicks the theme button (it reads "Sombre" in the light theme) and
    waits until it offers the other theme."""
    top = (main.x + main.w // 2, main.y, main.x + main.w, main.y + 80)
    current = "Sombre" if to_label == "Clair" else "Clair"
    s.click_text(current, top)
    s.wait_text(to_label, top)


def seed_downloads(s, names):
    """Files in the user's Downloads folder, as a browser would leave them."""
    folder = os.path.join(s.home, "Downloads")
    assert not os.path.islink(folder), "Downloads must be the prefix's own folder"
    os.makedirs(folder, exist_ok=True)
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(name.encode("utf-8") * 10)
    return folder


def pill_faults(s, box, labels):
    """For each label found in box, what is wrong with the pill around it;
    an empty list when all are pills."""
    faults = []
    image = s.screenshot()
    for label in labels:
        at = s.wait_text_box(label, box)
        fault = pill_fault(image, (at[0] + 1, (at[1] + at[3]) // 2))
        if fault:
            faults.append(f"{label!r}: {fault}")
    return faults


def pill_fault(image, label_at):
    """Where the rounded element whose label starts at label_at (its left
    end, half way up, in image's coordinates) departs from a pill, whose ends are half circles of
    half its height; None when it is one. The element is the region of its
    fill colour around the label, taken just left of the label."""
    from PIL import ImageDraw
    x, y = label_at
    crop_box = (max(0, x - 260), max(0, y - 40), min(image.width, x + 260), min(image.height, y + 40))
    region = image.convert("RGB").crop(crop_box)
    cx, cy = x - crop_box[0], y - crop_box[1]
    # The fill: the first pixel left of the label that has a label-free run of
    # 6 equal pixels beyond it.
    px = region.load()
    seed = None
    for sx in range(cx, 2, -1):
        run = [px[sx - i, cy] for i in range(6)]
        if all(sum(abs(a - b) for a, b in zip(run[0], p)) <= 6 for p in run):
            seed = (sx - 3, cy)
            break
    if seed is None:
        return "no fill found left of the label"
    marker = (255, 0, 255)
    ImageDraw.floodfill(region, seed, marker, thresh=10)
    m = region.load()
    rows = {}
    for yy in range(region.height):
        xs = [xx for xx in range(region.width) if m[xx, yy] == marker]
        if xs:
            rows[yy] = (min(xs), max(xs))
    top, bottom = min(rows), max(rows)
    left = min(a for a, _ in rows.values())
    right = max(b for _, b in rows.values())
    if left == 0 or right == region.width - 1 or top == 0 or bottom == region.height - 1:
        return "its fill runs into the ground around it"
    h = bottom - top + 1
    r = h / 2
    worst = 0
    for yy, (a, b) in rows.items():
        dy = abs(yy + 0.5 - (top + r))
        if dy > r - 2:
            continue  # the first and last rows are mostly anti-aliasing
        inset = r - (max(0.0, r * r - dy * dy)) ** 0.5
        worst = max(worst, abs((a - left) - inset), abs((right - b) - inset))
    if worst > 2.5:
        return f"{right - left + 1}x{h}: an edge is {worst:.0f} px off the half circles of radius {r:.0f}"
    return None
