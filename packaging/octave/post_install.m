function post_install (desc)
  % Octave reads the help of a MEX file from the .m file of the same name in
  % the same folder, and pkg puts the built modules in the architecture folder
  % while the help files stay in the package folder: move each help file
  % beside its module. The example's files (mexkitExample*) are code, not
  % help files, and stay.
  arch = [__octave_config_info__("canonical_host_type"), "-", ...
          __octave_config_info__("api_version")];
  archdir = fullfile (desc.archprefix, arch);
  help_files = dir (fullfile (desc.dir, "*.m"));
  for k = 1:numel (help_files)
    [~, name] = fileparts (help_files(k).name);
    if (strcmp (name, "Contents") || strncmp (name, "mexkitExample", 13))
      continue;  # not a module: the worked example's functions stay here
    endif
    if (! exist (fullfile (archdir, [name ".mex"]), "file"))
      error ("mexkit: the build produced no %s.mex in %s", name, archdir);
    endif
    [ok, msg] = movefile (fullfile (desc.dir, help_files(k).name), archdir);
    if (! ok)
      error ("mexkit: could not move the help file %s to %s: %s", ...
             help_files(k).name, archdir, msg);
    endif
  endfor
endfunction
