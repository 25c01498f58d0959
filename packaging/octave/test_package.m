% The Octave package as a user meets it. Called by test_package.sh with HOME
% pointed at an empty folder:
%   test_package(tarball, version, testsdir)
% Installs the tarball with pkg install -local, loads the package, checks that
% every module resolves to its built MEX file with its help beside it, runs
% every module's %! tests, the help examples (tests/test_help_octave.m) and
% pkg test, then unloads and uninstalls it and checks that nothing is left.
function test_package (tarball, version, testsdir)
  pkg ("install", "-local", tarball);
  info = pkg ("list", "mexkit");
  assert (numel (info) == 1, "pkg list shows no mexkit after pkg install");
  pkgdir = info{1}.dir;
  archprefix = info{1}.archprefix;
  names = index_functions (fullfile (pkgdir, "packinfo", "INDEX"));
  assert (! isempty (names), "the installed INDEX lists no functions");
  printf ("installed mexkit %s in %s\n", info{1}.version, pkgdir);

  pkg ("load", "mexkit");
  v = ver ("mexkit");
  assert (strcmp (v.Version, version), "ver gives version %s, expected %s", v.Version, version);
  check_package_info (version, pkgdir, names);
  for k = 1:numel (names)
    name = names{k};
    file = which (name);
    assert (strncmp (file, archprefix, numel (archprefix)) && strcmp (file(end-3:end), ".mex"), ...
            "%s resolves to %s, not to a MEX file of the package", name, file);
    assert (exist (fullfile (fileparts (file), [name ".m"]), "file") == 2, ...
            "%s: no help file beside %s", name, file);
    text = help (name);
    assert (! isempty (strtrim (text)), "%s: help is empty", name);
    assert (isempty (strfind (text, "%!")), "%s: the %%! tests show in its help", name);
    [passed, total] = test (name, "quiet");
    assert (total >= 3 && passed == total, "%s: %d of %d %%! tests pass", name, passed, total);
    printf ("%-18s %s, %d of %d %%! tests pass\n", name, file(numel (archprefix) + 2:end), ...
            passed, total);
  end
  run_help_tests (testsdir);

  % pkg test runs the same blocks through Octave's test suite driver, which
  % writes fntests.log into the current folder.
  here = pwd ();
  logdir = tempname ();
  mkdir (logdir);
  cd (logdir);
  unwind_protect
    report = evalc ('pkg ("test", "mexkit")');
  unwind_protect_cleanup
    cd (here);
  end_unwind_protect
  passes = regexp (report, 'PASS\s+(\d+)', 'tokens', 'once');
  fails = regexp (report, 'FAIL\s+(\d+)', 'tokens', 'once');
  assert (! isempty (passes) && str2double (passes{1}) > 0 ...
          && (isempty (fails) || str2double (fails{1}) == 0), ...
          "pkg test mexkit did not pass:\n%s", report);
  printf ("pkg test mexkit: PASS %s\n", passes{1});
  confirm_recursive_rmdir (false, "local");
  rmdir (logdir, "s");

  pkg ("unload", "mexkit");
  for k = 1:numel (names)
    assert (exist (names{k}) == 0, "%s is still found after pkg unload", names{k});
  end
  assert (isempty (strfind (path (), pkgdir)), "pkg unload left %s on the path", pkgdir);

  % -local as for install: as root, pkg uninstall without it rewrites the
  % global package list.
  pkg ("uninstall", "-local", "mexkit");
  assert (isempty (pkg ("list", "mexkit")), "pkg list still shows mexkit after pkg uninstall");
  assert (! exist (pkgdir, "dir"), "pkg uninstall left %s", pkgdir);
  assert (! exist (archprefix, "dir"), "pkg uninstall left %s", archprefix);
  local_list = pkg ("local_list");
  assert (! exist (local_list, "file") || isempty (strfind (fileread (local_list), "mexkit")), ...
          "the package list %s still names mexkit", local_list);
  printf ("unloaded and uninstalled\n");
end

function names = index_functions (file)
  % Function names are the indented lines of an INDEX file.
  text = fileread (file);
  names = regexp (text, '^\s+(\S.*?)\s*$', 'tokens', 'lineanchors');
  names = strsplit (strjoin (cellfun (@(t) t{1}, names, "UniformOutput", false), " "), " ");
end

function run_help_tests (testsdir)
  % In a workspace of its own: the script defines variables of its own.
  % The tests' folder, and the checkout above it for +mexkit (the reader of
  % modules.txt), after the package.
  root = fileparts (testsdir);
  addpath (testsdir);
  addpath (root, "-end");
  unwind_protect
    test_help_octave;
  unwind_protect_cleanup
    rmpath (testsdir);
    rmpath (root);
  end_unwind_protect
end

function check_package_info (version, pkgdir, names)
  % What ver mexkit, news mexkit and pkg describe mexkit show a user.
  desc = fileread (fullfile (pkgdir, "packinfo", "DESCRIPTION"));
  date = regexp (desc, '^Date:\s*(\S+)', 'tokens', 'once', 'lineanchors');
  assert (! isempty (date), "the installed DESCRIPTION has no Date line");
  date = date{1};
  assert (! isempty (regexp (date, '^\d{4}-\d{2}-\d{2}$', 'once')), ...
          "the DESCRIPTION's date '%s' is not YYYY-MM-DD", date);

  v = ver ("mexkit");
  assert (strcmp (v.Date, date), "ver gives the date '%s', expected '%s'", v.Date, date);
  shown = evalc ("ver mexkit");
  assert (! isempty (regexp (shown, ['^\s*mexkit\s*\*?\s*\|\s*' regexptranslate("escape", version) '\s*\|'], ...
                             'once', 'lineanchors')), ...
          "ver mexkit shows no row for mexkit %s:\n%s", version, shown);

  news = evalc ("news mexkit");
  heading = sprintf ("## [%s] - %s", version, date);
  assert (! isempty (strfind (news, heading)), "news mexkit lacks the heading '%s'", heading);

  described = evalc ("pkg describe mexkit");
  for field = {"Package name", "Version", "Short description", "Depends on"}
    assert (! isempty (strfind (described, [field{1} ":"])), ...
            "pkg describe mexkit shows no '%s':\n%s", field{1}, described);
  end
  assert (! isempty (regexp (described, ['Version:\s*' regexptranslate("escape", version) '\s'], 'once')), ...
          "pkg describe mexkit does not show version %s:\n%s", version, described);
  summary = regexp (described, 'Short description:\s*([^\n]*)', 'tokens', 'once');
  assert (! isempty (summary) && numel (summary{1}) > 20, ...
          "pkg describe mexkit shows no description:\n%s", described);
  assert (isempty (strfind (summary{1}, "  ")), ...
          "the description has doubled spaces: %s", summary{1});
  assert (! isempty (regexp (described, 'Depends on:\s*octave >= \d', 'once')), ...
          "pkg describe mexkit does not show the Octave version needed:\n%s", described);

  % -verbose adds the INDEX: every function under a purpose heading.
  verbose = evalc ("pkg describe -verbose mexkit");
  provides = regexp (verbose, 'Provides:\n(.*)$', 'tokens', 'once');
  assert (! isempty (provides), "pkg describe -verbose mexkit shows no 'Provides:'");
  lines = strsplit (strtrim (provides{1}), "\n");
  headings = lines(cellfun (@(l) ! isempty (l) && ! isspace (l(1)), lines));
  assert (numel (headings) >= 2, "INDEX groups the functions under %d heading(s)", numel (headings));
  for k = 1:numel (names)
    assert (! isempty (regexp (provides{1}, ['^\s+' names{k} '\s*$'], 'once', 'lineanchors')), ...
            "pkg describe -verbose mexkit does not list %s", names{k});
  end
  printf ("ver, news and pkg describe: version %s, date %s, %d groups in INDEX\n", ...
          version, date, numel (headings));
end
