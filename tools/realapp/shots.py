"""tools/wine-app shots DIR: walks every window of the built app on a private
X display and writes one PNG for each into DIR."""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402
from driver import Session  # noqa: E402


def main(out):
    os.makedirs(out, exist_ok=True)
    out = os.path.abspath(out)
    s = Session()
    try:
        walk.seed_downloads(s, ["vacances.jpg", "devoir.docx", "film.mp4"])
        shots = []

        def shot(window, name):
            shots.append(s.shot(window, os.path.join(out, name)))
            print(shots[-1], flush=True)

        walk.start_portable(s)
        splash = walk.wait_splash(s)
        s.wait_text("Norvane", splash.box)
        shot(splash, "splash.png")
        login = walk.wait_login(s)
        shot(login, "login.png")
        main = walk.enter_as_guest(s, login)
        shot(main, "main.png")

        walk.toggle_theme(s, main, "Clair")
        shot(main, "main-dark.png")
        walk.toggle_theme(s, main, "Sombre")

        walk.send(s, main, "quelle heure est-il ?")
        walk.wait_bubble(s, main, "Il est")
        shot(main, "reply.png")

        walk.open_group(s, main, "FICHIERS", "Créer un fichier texte")
        s.click_text("Créer un fichier texte", walk.sidebar(main))
        ask = s.wait_window("Norvane", walk.ASK_SIZE)
        s.wait_text("Nom du fichier", ask.box)
        shot(ask, "ask.png")
        s.click_text("Annuler", ask.box)
        s.wait_gone("Norvane", walk.ASK_SIZE)

        walk.send(s, main, "range mes téléchargements")
        box = walk.confirm_box(s, main)
        s.wait_text("Ranger 3 fichier", box.box)
        shot(box, "confirm.png")
        walk.answer(s, box, yes=True)
        frame = walk.watch_overlay(s, "Je range tes fichiers")
        shots.append(os.path.join(out, "overlay.png"))
        frame.save(shots[-1])
        print(shots[-1], flush=True)

        settings = walk.open_settings(s, main)
        shot(settings, "settings.png")
        walk.cancel(s, settings)
        ai = walk.open_ai_settings(s, main)
        shot(ai, "ai-settings.png")
        walk.cancel(s, ai)

        walk.close_main(s, main)
        s.wait_exit()
    except BaseException:
        s.screenshot().save(os.path.join(out, "failure.png"))
        print(f"wine-app: the walk stopped; the screen is in {out}/failure.png", file=sys.stderr)
        raise
    finally:
        s.close()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    main(sys.argv[1])
