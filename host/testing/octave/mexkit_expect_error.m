function mexkit_expect_error(call, id)
%MEXKIT_EXPECT_ERROR  Fail unless CALL() raises an error with identifier ID.
  try
    call();
  catch err
    if ! strcmp(err.identifier, id)
      error('mexkit:test', '%s raised "%s" (%s), expected identifier %s', ...
            func2str(call), err.identifier, err.message, id);
    end
    return;
  end
  error('mexkit:test', '%s raised no error, expected %s', func2str(call), id);
end
