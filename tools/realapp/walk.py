"""The steps a user takes through the real app, shared by the screenshot walk
and the end-to-end tests. Each step waits for what the user would wait for
and returns the window it leaves on screen."""
import os

from driver import wait_until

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


def wait_overlay(s, title_phrase):
    overlay = s.wait_window("Norvane", OVERLAY_SIZE, timeout=60)
    s.wait_text(title_phrase, overlay.box, timeout=10)
    return overlay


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


def open_ai_settings(s, main):
    s.click_text("Réglages IA", sidebar(main))
    win = s.wait_window(AI_SETTINGS)
    s.wait_text("Réglages IA", win.box)
    return s.window(AI_SETTINGS)


def scroll_to_text(s, win, phrase, turns=12):
    """Turns the mouse wheel over the window until phrase shows; returns
    where it is."""
    for _ in range(turns):
        at = s.find_text(phrase, win.box)
        if at:
            return at
        s.xdo("mousemove", "--sync", str(win.x + win.w // 2), str(win.y + win.h // 2))
        s.xdo("click", "--repeat", "5", "5")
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
